/*
 * Builds a trimmed summary of the global game state and stores it as one item in a remote table.
 * sync_to_cloud drives the run: it checks for the config file, reads the settings, has the summary
 * built, wraps it as a table item and sends it. Exceptions from reading the settings, building or
 * sending become a CloudSyncResult with success false, so the caller has only a result to look at.
 */
#include "online/cloud_sync.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "online/table_service_client.h"
#include "online/table_sync_settings.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"
#include "rules/support/config_file.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// A stored number as it stands (whole or fraction), else the fallback.
Json number_or(const Json& record, const char* key, Json fallback) {
    // Text such as "5" is not a number here and gives way to the fallback, as a missing key does.
    auto entry = record.find(key);
    return entry != record.end() && entry->is_number() ? *entry : fallback;
}

Json map_or_empty(const Json* record, const char* key) {
    const Json* map = record ? find_map(*record, key) : nullptr;
    return map ? *map : Json::object();
}

Json pet_levels(const Json* pets) {
    Json summary = Json::object();
    if (!pets) {
        return summary;
    }
    for (const auto& [name, pet] : pets->items()) {
        // Only the level is kept: a pet stored as {"level": 3, "mood": "shy"} goes out as
        // {"level": 3}, and one without a level as 1.
        summary[name] = {{"level", number_or(pet, "level", 1)}};
    }
    return summary;
}

Json weapon_counts(const Json* weapons) {
    Json summary = Json::object();
    if (!weapons) {
        return summary;
    }
    for (const auto& [name, weapon] : weapons->items()) {
        // An owned weapon without a stored count or level is taken as one weapon at level 1.
        summary[name] = {{"count", number_or(weapon, "count", 1)},
                         {"level", number_or(weapon, "level", 1)}};
    }
    return summary;
}

// The log and the player get the same text, so whatever is passed in must be fit to show.
CloudSyncResult failure(const std::string& error) {
    debug_log("Cloud sync error: " + error);
    return {false, "Cloud sync failed: " + error};
}

// Each value is wrapped in its type, S for text and N for a number, and numbers travel as text: a
// lastSave of 1500 becomes {"N": "1500"}. The whole summary is packed into gameData as one JSON
// string. The data must hold lastSave, because at() throws without it.
Json table_item(const Json& data) {
    return {{"username", {{"S", get_text("username", "unknown")}}},
            {"gameData", {{"S", data.dump()}}},
            {"lastSave", {{"N", data.at("lastSave").dump()}}}};
}

}  // namespace

Json prepare_cloud_data() {
    const Json& state = game_state;
    const Json* dungeon = find_map(state, "dungeon");
    const Json* palace = find_map(state, "palace");
    const Json no_map = Json::object();
    return {
        {"bubbles", get_bubble_balance()},
        {"bubblesPerSecond", number_or(state, "bubbles_per_second", 1)},
        {"diamonds", number_or(state, "diamonds", 0)},
        {"rubies", number_or(state, "rubies", 0)},
        {"pets", pet_levels(find_map(state, "pets"))},
        {"weapons", weapon_counts(find_map(state, "weapons"))},
        {"dungeon",
         {{"currentFloor", number_or(dungeon ? *dungeon : no_map, "current_floor", 1)},
          {"traps", map_or_empty(dungeon, "traps")}}},
        {"palace",
         {{"guards", map_or_empty(palace, "guards")}, {"quests", map_or_empty(palace, "quests")}}},
        {"combatLevel", number_or(state, "combat_level", 1)},
        {"lastSave", to_whole(now_ms())},
        {"lastSpaVisit", to_whole(get_number("last_spa_visit", 0) * 1000)},
    };
}

CloudSyncResult sync_to_cloud() {
    const auto config_file = config_file_path();
    std::error_code missing;
    // With the error_code overload a path that cannot be examined does not throw; it counts as no
    // config.
    if (!std::filesystem::exists(config_file, missing)) {
        return {false, "No cloud config found"};
    }
    std::optional<TableSyncSettings> settings;
    try {
        settings = read_table_sync_settings(config_file);
    } catch (const std::exception& error) {
        // The reader's texts name a file or a key, never what the file holds.
        return failure(error.what());
    }
    if (!settings) {
        return {false, "AWS credentials not configured"};
    }
    try {
        Json data = prepare_cloud_data();
        put_table_item(*settings, table_item(data));
        debug_log("Cloud sync successful for user " + get_text("username", "unknown"));
        return {true, "Game saved to cloud!"};
    } catch (const std::exception& error) {
        // The text of a failed send passes through without_credentials first, since failure() both
        // logs it and hands it to the dialog.
        return failure(without_credentials(error.what(), *settings));
    }
}

}  // namespace glimmerfen
