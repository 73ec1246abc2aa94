#include "online/cloud_dungeon.h"

namespace glimmerfen {

namespace {

// Whole-number amounts by name; entries that are no number are dropped.
std::optional<Json> resources_of(const Json& dungeon) {
    const Json* stored = find_map(dungeon, "resources");
    if (!stored) {
        return std::nullopt;
    }
    Json resources = Json::object();
    for (const auto& [name, amount] : stored->items()) {
        if (amount.is_number()) {
            resources[name] = json_to_int(amount, 0);
        }
    }
    return resources;
}

}  // namespace

std::optional<Json> dungeon_to_cloud(const Json& dungeon) {
    auto resources = resources_of(dungeon);
    if (!resources) {
        return std::nullopt;
    }
    return Json{{"resources", *resources}};
}

// The rest of the record as a new game has it, so that the loaded map replaces the default one
// without losing its fields.
std::optional<Json> dungeon_from_cloud(const Json& field) {
    auto resources = resources_of(field);
    if (!resources) {
        return std::nullopt;
    }
    return Json{{"in_dungeon", false},
                {"current_floor", 1},
                {"traps", Json::object()},
                {"resources", *resources}};
}

}  // namespace glimmerfen
