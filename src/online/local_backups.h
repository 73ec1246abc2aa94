#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// Each save the game service acknowledges is also kept on this machine, in the data folder's
// backups/ folder (backups_dir()), so that a player whose service is gone still has their game.
// One file a save, in the form Export writes (save_file.h), private to the player and written
// whole or not at all. Kept: the newest LOCAL_COPIES_KEPT, and the newest of each of the last
// LOCAL_COPY_DAYS days on the player's calendar, today included; the rest are removed as each
// copy is written, from the folder's listing alone.
inline constexpr std::size_t LOCAL_COPIES_KEPT = 10;
inline constexpr int LOCAL_COPY_DAYS = 7;

struct LocalCopy {
    std::filesystem::path file;
    double saved_at = 0.0;  // seconds since the Unix epoch
};

// Keeps `record` as the copy saved now (by the clock seam) and removes the copies no longer
// kept. Throws (std::system_error, std::filesystem::filesystem_error) when the copy cannot be
// written; a copy that cannot be removed stays.
void keep_local_copy(const Json& record);

// The copies in backups_dir(), newest first, known by their names alone.
std::vector<LocalCopy> local_copies();

// A copy's file name carries its time to the millisecond, in UTC so that names sort as times
// do and a change of clocks in autumn never reorders them: "save-2024-01-05T14-03-27.125Z.json".
std::string local_copy_name(double saved_at);
// The time a copy's name carries; nothing for the name of any other file.
std::optional<double> local_copy_time(std::string_view name);

}  // namespace glimmerfen
