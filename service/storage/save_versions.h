#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/storage.h"

namespace glimmerfen::service {

// Which earlier saves an account keeps: its newest KEPT_NEWEST versions, and the newest version
// of each UTC day for KEPT_DAYS days (the day of the write and the days before it). Both
// databases prune by this rule right after adding a version, in the write's own transaction, so
// an account never holds more than KEPT_NEWEST + KEPT_DAYS of them.
inline constexpr int KEPT_NEWEST = 20;
inline constexpr int KEPT_DAYS = 30;
inline constexpr std::int64_t SECONDS_PER_DAY = 24 * 3600;

// The first second of the oldest day whose newest version is still kept at `now`.
std::int64_t first_kept_day_start(std::int64_t now);

// A save as stored, with the time it was written: what becomes a version when it is replaced.
struct stored_save {
    std::string game_state;
    std::int64_t updated_at = 0;
};

std::optional<std::string> text_of(const std::optional<stored_save>& save);

// What a version records of `replaced` besides its text. A record that damage left unreadable
// is still kept, with balances of 0: it is what the player had.
save_version version_of(const stored_save& replaced);

// A version as a restore finds it, whoever's it is.
struct found_version {
    std::int64_t account_id = 0;
    save_version version;
    std::string game_state;
};

// Whether `account_id` may have `found` back as its save, decided the same way on every database.
save_restored restore_outcome(const std::optional<found_version>& found, std::int64_t account_id);

}  // namespace glimmerfen::service
