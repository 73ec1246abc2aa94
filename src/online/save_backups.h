#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "online/save_file.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

// What the Backups window does for the logged-in player: list the versions of their save the
// game service keeps (or, when the service lists none, the copies kept on this machine), restore
// one, and export or import the game as a file. Replacing the game keeps the game as it was as a
// backup first, and replaces the live game before any box or sentence, so that no timed save in
// between can store the old game over the new one.

struct Backup {
    double saved_at = 0.0;  // seconds since the Unix epoch
    SaveBalances balances;
    // The service's number for a version it keeps; nothing for a copy kept on this machine.
    std::optional<std::int64_t> version;
    std::filesystem::path file;  // the copy on this machine
};

struct BackupListing {
    std::vector<Backup> backups;  // newest first
    bool from_service = false;
    // What the list holds and why, for the label a screen reader reads before it.
    std::string note;
};

// An outcome is said by the narrator when something was done, and shown in a box otherwise.
struct BackupOutcome {
    bool done = false;
    std::string spoken;
    std::string failure;
    std::string failure_title;
};

BackupListing list_backups();

// The yes-or-no question before a restore, naming the backup's time and balances.
std::string restore_question(const Backup& backup);
BackupOutcome restore_backup(const Backup& backup);

// Writes the live game's record to `file`; `shown_name` is how the player knows the file.
BackupOutcome export_game(const std::filesystem::path& file, const std::string& shown_name);

struct ImportCheck {
    std::optional<Json> record;
    // The question before the import when the file holds a saved game; the box's text otherwise.
    std::string question;
    std::string refusal;
};
ImportCheck check_import(const std::filesystem::path& file, const std::string& shown_name);
// Stores a checked record as the player's save, the game before it kept as a backup, and plays
// on it.
BackupOutcome import_game(const Json& record, const std::string& shown_name);

}  // namespace glimmerfen
