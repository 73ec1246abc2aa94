/*
 * Lists, restores, exports and imports saved games, and words each outcome for the player. Listing
 * prefers the service's versions and turns to local copies when no list came back; a backup's
 * `version` then decides which way a restore goes. The service path saves the game, asks for the
 * restore and loads the result, while the local path keeps a copy, switches the live game and then
 * tries to store it. Importing takes two steps: check_import reads the file and builds the
 * question, and import_game stores the record it is given.
 */
#include "online/save_backups.h"

#include "online/cloud_format.h"
#include "online/cloud_save.h"
#include "online/http_client.h"
#include "online/local_backups.h"
#include "online/online_services.h"
#include "online/private_file.h"
#include "rules/seams/saving.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/text/backup_texts.h"

namespace glimmerfen {

namespace {

constexpr const char* RESTORE_FAILED = "Restore Failed";
constexpr const char* IMPORT_FAILED = "Import Failed";

std::string player_id() {
    return online_services().cloud.get_user_id();
}

// Fills only the box's text and title and leaves `spoken` empty; done() does the reverse, so an
// outcome is either shown or spoken.
BackupOutcome failed(std::string text, const char* title) {
    return {false, {}, std::move(text), title};
}

BackupOutcome done(std::string spoken) {
    return {true, std::move(spoken), {}, {}};
}

std::string balances_of(const SaveBalances& balances) {
    return backup_balances_text(balances.bubbles, balances.diamonds, balances.rubies);
}

// --- the list -----------------------------------------------------------------------------------

// The versions the service listed, or whether it could not be reached at all.
struct ServiceVersions {
    // Empty optional: no list came back. An empty vector is a real answer, that the service keeps
    // no backups.
    std::optional<std::vector<Backup>> backups;
    // Tells the two causes of a missing list apart, and only changes the wording of the note.
    bool unreachable = false;
};

// An entry without an integer version gives nothing, because a restore could not name it to the
// service. Missing times and balances do not disqualify it; they are read with 0 as the fallback.
std::optional<Backup> version_of(const Json& entry) {
    // The order matters: on a const Json, operator[] may only be used for a key that exists, so
    // contains() comes first.
    if (!entry.is_object() || !entry.contains("version") || !entry["version"].is_number_integer()) {
        return std::nullopt;
    }
    Backup backup;
    backup.version = json_to_int(entry["version"], 0);
    backup.saved_at = read_number(entry, "savedAt", 0.0);
    backup.balances = {read_int(entry, "bubbles", 0), read_int(entry, "diamonds", 0),
                       read_int(entry, "rubies", 0)};
    return backup;
}

// An exception from the call counts as unreachable; any reply that is not a successful list counts
// as reached but not listed. Single unusable entries are dropped without losing the rest.
ServiceVersions service_versions() {
    ServiceReply reply;
    try {
        reply = call_game_service("GET", "/save/versions?userId=" + percent_encode(player_id()));
    } catch (const std::exception& failure) {
        debug_log(std::string("The backups could not be listed: ") + failure.what());
        return {std::nullopt, true};
    }
    // A body that is not JSON becomes a discarded value, which fails the is_object test below
    // instead of throwing.
    Json answer = Json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !answer.is_object() || !read_bool(answer, "success", false) ||
        !answer.contains("versions") || !answer["versions"].is_array()) {
        debug_log("The service did not list the backups: status " + std::to_string(reply.status));
        return {std::nullopt, false};
    }
    std::vector<Backup> backups;
    for (const auto& entry : answer["versions"]) {
        if (auto backup = version_of(entry)) {
            backups.push_back(*backup);
        }
    }
    return {std::move(backups), false};
}

// A copy that cannot be read is left out of the list, not offered for a restore that would fail.
std::vector<Backup> copies_on_this_machine() {
    std::vector<Backup> backups;
    for (const auto& copy : local_copies()) {
        SaveFileReading reading = read_save_file_at(copy.file);
        if (!reading.record) {
            debug_log("A local copy of the game cannot be read: " + copy.file.string() + ": " +
                      reading.refusal);
            continue;
        }
        // The absent version marks this as a local copy, and restore_backup then uses the file.
        backups.push_back(
            {copy.saved_at, record_balances(*reading.record), std::nullopt, copy.file});
    }
    return backups;
}

// Joins the cause (no reply, or a reply without a list) to what the player gets instead (copies,
// or none), which makes four possible notes.
std::string local_note(bool unreachable, bool any) {
    std::string why = unreachable ? "The game service cannot be reached"
                                  : "The game service did not list your backups";
    return any ? why + ", so these are the copies of your game kept on this computer, newest first."
               : why + ", and this computer keeps no copies of your game yet.";
}

// --- restoring
// ------------------------------------------------------------------------------------

// A restore or an import replaces the service's save, which the service keeps as a version: saved
// first, that version holds the game as it is now, not as it was at the last timed save.
bool saved_first() {
    // Where saving is not allowed, no save is tried and the caller goes on; otherwise the save
    // must succeed.
    return !online_services().cloud.saving_allowed() || save_game_state_to_cloud();
}

// Gives 403 and 404 their own sentences. The rest, including a 200 whose `success` is not true,
// name the status and add the service's message if there is one, as in "(status 500): message", or
// else a full stop.
std::string service_refusal(const ServiceReply& reply) {
    if (reply.status == 403) {
        return "Nothing was restored: that backup belongs to another player.";
    }
    if (reply.status == 404) {
        return "Nothing was restored: the game service no longer keeps that backup.";
    }
    Json answer = Json::parse(reply.body, nullptr, false);
    std::string message = answer.is_object() ? read_text(answer, "message", "") : "";
    return "Nothing was restored: the game service refused it (status " +
           std::to_string(reply.status) + ")" + (message.empty() ? "." : ": " + message);
}

// Requires a backup with a version, since it is dereferenced unchecked; restore_backup sees to
// that. The live game is replaced only after the service has confirmed the restore.
BackupOutcome restore_version(const Backup& backup) {
    if (!saved_first()) {
        return failed("Nothing was restored: your game could not be saved first.", RESTORE_FAILED);
    }
    ServiceReply reply;
    try {
        reply = call_game_service("POST", "/save/restore",
                                  Json{{"userId", player_id()}, {"version", *backup.version}});
    } catch (const std::exception& failure) {
        debug_log(std::string("The restore got no answer: ") + failure.what());
        return failed("Nothing was restored: the game service cannot be reached.", RESTORE_FAILED);
    }
    Json answer = Json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !answer.is_object() || !read_bool(answer, "success", false)) {
        return failed(service_refusal(reply), RESTORE_FAILED);
    }
    // The reply's time and balances are preferred; what the list showed fills in for those it
    // lacks.
    const std::string time = backup_time_text(read_number(answer, "savedAt", backup.saved_at));
    const SaveBalances balances{read_int(answer, "bubbles", backup.balances.bubbles),
                                read_int(answer, "diamonds", backup.balances.diamonds),
                                read_int(answer, "rubies", backup.balances.rubies)};
    // Still an outcome of done when loading fails, because the service has already made the
    // replacement; only the sentence differs.
    if (!online_services().cloud.load_replaced_save()) {
        return done("Your save from " + time +
                    " was restored in the game service, but the game could not load it yet.");
    }
    return done("Restored your save from " + time + ": " + balances_of(balances) + ".");
}

// The service cannot be reached: the copy is played on at once and stored by the next save that
// reaches the service, which keeps the save it replaces as a version.
BackupOutcome restore_copy(const Backup& backup) {
    // Read before anything is changed, so an unreadable copy leaves the live game and the kept
    // copies as they were.
    SaveFileReading reading = read_save_file_at(backup.file);
    if (!reading.record) {
        return failed("Nothing was restored: the copy cannot be read. " + reading.refusal,
                      RESTORE_FAILED);
    }
    // Must come before play_on, which replaces the live game: afterwards game_state would no
    // longer hold the game to keep. If the copy cannot be kept, the restore stops here.
    try {
        keep_local_copy(convert_to_cloud_format(game_state));
    } catch (const std::exception& failure) {
        return failed(std::string("Nothing was restored: your game as it is now could not be kept "
                                  "as a copy first (") +
                          failure.what() + ").",
                      RESTORE_FAILED);
    }
    online_services().cloud.play_on(convert_from_cloud_format(*reading.record));
    // Failure to store does not undo the restore; it only selects the closing sentence.
    const bool stored = save_game_state_to_cloud();
    return done("Restored your save from " + backup_time_text(backup.saved_at) +
                ", kept on this computer: " + balances_of(record_balances(*reading.record)) + "." +
                (stored ? " It is stored in the game service too."
                        : " It is stored in the game service as soon as the service answers."));
}

}  // namespace

// Local copies are consulted only when the service gave no list. An empty list from the service is
// final and gets its own note.
BackupListing list_backups() {
    ServiceVersions listed = service_versions();
    if (listed.backups) {
        bool any = !listed.backups->empty();
        return {std::move(*listed.backups), true,
                any ? "Saves the game service keeps of your game, newest first. Restoring one "
                      "keeps your game as it is now as a backup too."
                    : "The game service keeps no backups of your game yet."};
    }
    std::vector<Backup> copies = copies_on_this_machine();
    // Built before the copies are moved into the result, since it needs to know whether there are
    // any.
    std::string note = local_note(listed.unreachable, !copies.empty());
    return {std::move(copies), false, std::move(note)};
}

// The version decides both phrases: a local copy is named as kept on this computer, and the
// present game is then promised a copy there instead of a backup.
std::string restore_question(const Backup& backup) {
    const std::string what =
        backup_time_text(backup.saved_at) + (backup.version ? "" : ", kept on this computer");
    return "Restore your save from " + what + ": " + balances_of(backup.balances) +
           "? Your game as it is now is kept as " +
           (backup.version ? "a backup." : "a copy on this computer.");
}

// Chooses the path by the version, and turns exceptions the two paths do not handle themselves
// into a failure box.
BackupOutcome restore_backup(const Backup& backup) {
    try {
        return backup.version ? restore_version(backup) : restore_copy(backup);
    } catch (const std::exception& failure) {
        return failed(std::string("Nothing was restored: ") + failure.what(), RESTORE_FAILED);
    }
}

// --- files ------------------------------------------------------------------------------------

BackupOutcome export_game(const std::filesystem::path& file, const std::string& shown_name) {
    try {
        // Converts the live game as it is at this moment, without a save to the service first. The
        // atomic write leaves an older export intact if it fails.
        write_private_file_atomically(file, save_file_text(convert_to_cloud_format(game_state)));
    } catch (const std::exception& failure) {
        return failed(std::string("Your game could not be exported: ") + failure.what(),
                      "Export Failed");
    }
    return done("Exported your game to " + shown_name + ".");
}

// Changes nothing in the game. A readable file yields the record and a question, an unreadable one
// only a refusal.
ImportCheck check_import(const std::filesystem::path& file, const std::string& shown_name) {
    SaveFileReading reading = read_save_file_at(file);
    if (!reading.record) {
        return {std::nullopt, {}, reading.refusal + " Nothing was changed."};
    }
    std::string question = "Replace your game with the save in " + shown_name + ": " +
                           balances_of(record_balances(*reading.record)) +
                           "? Your game as it is now is kept as a backup.";
    // The question has to be finished before this line, because the record it quotes is moved out
    // here.
    return {std::move(reading.record), std::move(question), {}};
}

// Saves the present game before the record replaces it, and stops if that fails. A false result
// from store_and_play is reported as a failure, with no sentence of success.
BackupOutcome import_game(const Json& record, const std::string& shown_name) {
    try {
        if (!saved_first()) {
            return failed("Nothing was imported: your game could not be saved first.",
                          IMPORT_FAILED);
        }
        if (!online_services().cloud.store_and_play(convert_from_cloud_format(record))) {
            return failed(
                "Nothing was imported: the game service did not store it. Your game is as it was.",
                IMPORT_FAILED);
        }
    } catch (const std::exception& failure) {
        return failed(std::string("Nothing was imported: ") + failure.what(), IMPORT_FAILED);
    }
    // The balances come from the imported record, so the sentence repeats the figures check_import
    // put in its question.
    return done("Imported your save from " + shown_name + ": " +
                balances_of(record_balances(record)) + ".");
}

}  // namespace glimmerfen
