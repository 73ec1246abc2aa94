/*
 * Fills the gaps in the game state with starting values while leaving stored values as they are.
 * Each default goes through the same merge step, so the code can run on an empty state or a loaded
 * one, and a second run changes nothing.
 */
#include <utility>
#include <vector>

#include "rules/game_state.h"

namespace glimmerfen {

namespace {

struct UpgradeDefault {
    const char* name;
    std::int64_t cost;
    std::int64_t boost;
};

constexpr UpgradeDefault DEFAULT_UPGRADES[] = {
    {"Auto Popper", 50, 1},        {"Bubble Blaster", 200, 3},    {"Foam Factory", 500, 5},
    {"Mega Bubbler", 1000, 8},     {"Bubble Storm", 2500, 12},    {"Quantum Popper", 5000, 20},
    {"Bubble Reactor", 10000, 35}, {"Cosmic Bubbler", 25000, 60}, {"Infinity Engine", 50000, 100},
};

Json default_upgrades() {
    Json upgrades = Json::object();
    for (const auto& upgrade : DEFAULT_UPGRADES) {
        // With nothing owned an upgrade adds boost x 0 to the base rate, which fits the starting
        // rate of 1 set below.
        upgrades[upgrade.name] = {{"cost", upgrade.cost}, {"boost", upgrade.boost}, {"owned", 0}};
    }
    return upgrades;
}

// Built afresh on every call so that no two keys ever share one default object.
std::vector<std::pair<const char*, Json>> default_keys() {
    return {
        {"bubbles", 0},
        {"bubble_count", 0},
        {"bubbles_per_second", 1},
        {"diamonds", 0},
        {"rubies", 0},
        {"pets", Json::object()},
        {"weapons", Json::object()},
        {"dungeon", {{"in_dungeon", false}, {"current_floor", 1}, {"traps", Json::object()}}},
        {"palace", {{"in_palace", false}, {"guards", Json::object()}, {"quests", Json::object()}}},
        {"combat_level", 1},
        {"last_save", 0},
        {"last_spa_visit", 0},
        {"username", ""},
        {"use_neural_voices", false},
        {"upgrades", default_upgrades()},
    };
}

// The merge reaches one level down. A stored palace holding only in_palace gains guards and
// quests, but an "Auto Popper" entry that is already there is left alone even if it lacks a field.
void merge_default(const char* key, Json value) {
    auto it = game_state.find(key);
    if (it == game_state.end()) {
        game_state[key] = std::move(value);
        return;
    }
    if (!value.is_object() || !it->is_object()) {
        return;
    }
    for (auto& [entry, entry_value] : value.items()) {
        if (!it->contains(entry)) {
            (*it)[entry] = std::move(entry_value);
        }
    }
}

}  // namespace

void initialize_game_state() {
    // The key lookups that follow need an object, so a state of another type is discarded.
    if (!game_state.is_object()) {
        game_state = Json::object();
    }
    for (auto& [key, value] : default_keys()) {
        merge_default(key, std::move(value));
    }
}

}  // namespace glimmerfen
