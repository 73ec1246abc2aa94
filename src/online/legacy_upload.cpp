// The one-time upload of a save kept on the player's machine by earlier versions of the game.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "online/cloud_format.h"
#include "online/cloud_save.h"
#include "rules/legacy_save.h"
#include "rules/state/game_state.h"
#include "rules/support/paths.h"

namespace glimmerfen {

namespace {

// Throws when the file cannot be opened, is not valid JSON or holds something other than an
// object, so callers can read fields by name without a further check.
Json read_json_object(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string());
    }
    Json content = Json::parse(file);
    if (!content.is_object()) {
        throw std::runtime_error(path.string() + " does not hold a JSON object");
    }
    return content;
}

// A value as the progress lines show it: text as it is, anything else as JSON.
std::string shown(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// True means that no local save needs uploading any more, either because none was found or because
// it was uploaded and renamed. False means that the service did not confirm the upload or that a
// step threw an exception; the reason is printed, not passed on.
bool CloudSave::migrate_local_save_to_cloud(const std::string& user_id) {
    const auto path = legacy_save_path();
    // With an error code, exists() reports a failed check as false instead of throwing, so a path
    // that cannot be examined counts as no save.
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        std::cout << "ℹ️  No local save file found - starting fresh" << std::endl;
        return true;
    }
    std::cout << "🔄 MIGRATION: Found local save file - migrating to cloud..." << std::endl;
    std::cout << "📁 MIGRATION: Local save location: " << path.string() << std::endl;
    try {
        Json local = read_json_object(path);
        // "bubbles" wins over "bubble_count", and 0 stands in when neither is there: a file with
        // only "bubble_count": 250 shows 250. The figure serves the progress line alone; what is
        // uploaded comes from convert_to_cloud_format.
        Json bubbles = local.value("bubbles", local.value("bubble_count", Json(0)));
        std::cout << "📊 MIGRATION: Local save has " << shown(bubbles) << " bubbles, "
                  << shown(local.value("diamonds", Json(0))) << " diamonds" << std::endl;
        Json record = convert_to_cloud_format(local);
        std::cout << "☁️  MIGRATION: Uploading to cloud for user: " << user_id << std::endl;
        Json reply = make_request("/save", "POST", {{"userId", user_id}, {"gameState", record}});
        if (!read_bool(reply, "success", false)) {
            std::cout << "❌ MIGRATION FAILED: " << reply.dump() << std::endl;
            return false;
        }
        auto backup = path;
        // += extends the file name itself, where /= would add a folder level: "save.json" becomes
        // "save.json.backup".
        backup += ".backup";
        // The rename waits for the service's confirmation, so a refused upload leaves the file in
        // place for the fallback. Once it is done, the old path no longer exists and the save is
        // not uploaded a second time.
        std::filesystem::rename(path, backup);
        std::cout << "✅ MIGRATION SUCCESS! Local save backed up as " << backup.string()
                  << std::endl;
        std::cout << "🎉 Your progress is now saved to the cloud!" << std::endl;
        return true;
    } catch (const std::exception& failure) {
        std::cout << "❌ MIGRATION ERROR: " << failure.what() << std::endl;
        return false;
    }
}

// Returns a record only when the upload failed and the local file can still be read; the caller
// then has the player's game without the cloud. Nothing is returned after a successful upload,
// without a local file, or when the file had to be set aside, and in these cases the cloud save is
// the one to load.
std::optional<Json> CloudSave::upload_legacy_save(const std::string& user_id) {
    std::cout << "🔍 CLOUD SAVE: Checking for local save migration..." << std::endl;
    const auto legacy = legacy_save_path();
    std::error_code missing;
    if (std::filesystem::exists(legacy, missing)) {
        std::cout << "📁 FOUND LOCAL SAVE: " << legacy.string() << std::endl;
        if (migrate_local_save_to_cloud(user_id)) {
            std::cout << "✅ Migration completed, loading from cloud..." << std::endl;
        } else {
            std::cout << "❌ Migration failed, falling back to local save" << std::endl;
            try {
                // The file is read afresh and returned as it stands, without the conversion that
                // the upload applies, so the caller receives the legacy form.
                Json local = read_json_object(legacy);
                std::cout << "📊 Loaded local fallback: " << shown(local.value("bubbles", Json(0)))
                          << " bubbles" << std::endl;
                return local;
            } catch (const std::exception&) {
                // A file that cannot be read never uploads; left in the way, it would keep the
                // player from the cloud save at every start.
                std::cout << "❌ Local save also failed, setting it aside and checking cloud..."
                          << std::endl;
                set_aside_unreadable_legacy_save();
            }
        }
    } else {
        std::cout << "ℹ️  No local save found, checking cloud..." << std::endl;
    }
    return std::nullopt;
}

}  // namespace glimmerfen
