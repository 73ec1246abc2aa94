#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// A saved game as a file of its own: the cloud record, as the cloud save sends it, written as
// JSON. Export writes one, Import reads one, and the copies kept on this machine are such files.
// A file to import may come from anywhere, so it is read as untrusted input: a bounded size, a
// bounded nesting, and every field the game relies on checked before anything is changed.

// Far beyond a real saved game (a few kilobytes), and small enough to read whole.
inline constexpr std::size_t SAVE_FILE_LIMIT = 1024 * 1024;
// A saved game nests a few levels; deeper text is refused before it is parsed.
inline constexpr std::size_t SAVE_FILE_NESTING_LIMIT = 32;

struct SaveBalances {
    std::int64_t bubbles = 0;
    std::int64_t diamonds = 0;
    std::int64_t rubies = 0;
    bool operator==(const SaveBalances&) const = default;
};

struct SaveFileReading {
    // The record when the file holds a saved game the game can play.
    std::optional<Json> record;
    // Otherwise what is wrong with the file, in a sentence for the player.
    std::string refusal;
};

// Checks a file's bytes; never throws.
SaveFileReading read_save_file(std::string_view bytes);

// Reads at most SAVE_FILE_LIMIT + 1 bytes of a regular file and checks them; anything else
// (a folder, a device, a file that cannot be opened) is refused. Never throws.
SaveFileReading read_save_file_at(const std::filesystem::path& path);

// The text Export writes for a record; read_save_file reads it back as the same record.
std::string save_file_text(const Json& record);

// The balances of a record read_save_file accepted.
SaveBalances record_balances(const Json& record);

}  // namespace glimmerfen
