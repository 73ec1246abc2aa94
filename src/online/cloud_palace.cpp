/*
 * Cuts a palace down to the part worth saving and builds a fresh palace around that part when it
 * is read back. Both directions run through carried_part, so stored data is filtered by the same
 * rules as a live palace.
 */
#include "online/cloud_palace.h"

#include <string>

namespace glimmerfen {

namespace {

// Rebuilds each guard from two numbers, dropping its other keys; {"level": 3} alone becomes count
// 0, level 3. Entries that are no object are left out.
Json guards_of(const Json& palace) {
    Json guards = Json::object();
    const Json* stored = find_map(palace, "guards");
    if (!stored) {
        return guards;
    }
    for (const auto& [name, entry] : stored->items()) {
        if (entry.is_object()) {
            guards[name] = {{"count", read_int(entry, "count", 0)},
                            {"level", read_int(entry, "level", 1)}};
        }
    }
    return guards;
}

// Amounts that are no number are skipped, not zeroed.
Json resources_of(const Json& palace) {
    Json resources = Json::object();
    if (const Json* stored = find_map(palace, "resources")) {
        for (const auto& [name, amount] : stored->items()) {
            if (amount.is_number()) {
                resources[name] = json_to_int(amount, 0);
            }
        }
    }
    return resources;
}

// Guards and resources when the palace holds either map; nullopt otherwise.
std::optional<Json> carried_part(const Json& palace) {
    if (!find_map(palace, "guards") && !find_map(palace, "resources")) {
        return std::nullopt;
    }
    Json carried = Json::object();
    if (find_map(palace, "guards")) {
        carried["guards"] = guards_of(palace);
    }
    if (find_map(palace, "resources")) {
        carried["resources"] = resources_of(palace);
    }
    return carried;
}

}  // namespace

std::optional<Json> palace_to_cloud(const Json& palace) {
    return carried_part(palace);
}

std::optional<Json> palace_from_cloud(const Json& field) {
    auto carried = carried_part(field);
    if (!carried) {
        return std::nullopt;
    }
    Json palace = {{"in_palace", false},
                   {"guards", carried->contains("guards") ? (*carried)["guards"] : Json::object()},
                   {"quests", Json::object()}};
    // Missing resources stay missing in the result, whereas missing guards become an empty map
    // above.
    if (carried->contains("resources")) {
        palace["resources"] = (*carried)["resources"];
    }
    return palace;
}

}  // namespace glimmerfen
