#include <utility>
#include <vector>

#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"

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

// Records the game writes into by name, with the shape it writes. A stored value of another shape
// (a damaged or hand-edited save: records are copied as they stand) would make the first write into
// it throw and end the game, so it gives way to its default, or to an empty record.
struct RecordShape {
    const char* key;
    const char* inner;  // nullptr for the top-level record itself
    bool is_list;
};

constexpr RecordShape RECORD_SHAPES[] = {
    {"pets", nullptr, false},    {"weapons", nullptr, false},    {"upgrades", nullptr, false},
    {"library", nullptr, false}, {"dungeon", nullptr, false},    {"dungeon", "resources", false},
    {"dungeon", "traps", false}, {"palace", nullptr, false},     {"palace", "guards", false},
    {"palace", "quests", false}, {"palace", "resources", false}, {"palace", "scrolls", true},
};

bool has_shape(const Json& value, bool is_list) {
    return is_list ? value.is_array() : value.is_object();
}

Json default_of(const char* key) {
    for (auto& [name, value] : default_keys()) {
        if (std::string_view(name) == key) {
            return std::move(value);
        }
    }
    return Json::object();
}

void replace_damaged_record(const RecordShape& shape) {
    auto outer = game_state.find(shape.key);
    if (outer == game_state.end()) {
        return;
    }
    if (!shape.inner) {
        if (!outer->is_object()) {
            debug_log(std::string("Replaced a damaged ") + shape.key + " record");
            *outer = default_of(shape.key);
        }
        return;
    }
    if (!outer->is_object()) {
        return;
    }
    auto inner = outer->find(shape.inner);
    if (inner != outer->end() && !has_shape(*inner, shape.is_list)) {
        debug_log(std::string("Replaced a damaged ") + shape.key + " " + shape.inner + " record");
        *inner = shape.is_list ? Json::array() : Json::object();
    }
}

}  // namespace

void replace_damaged_records() {
    if (!game_state.is_object()) {
        return;
    }
    for (const auto& shape : RECORD_SHAPES) {
        replace_damaged_record(shape);
    }
}

void initialize_game_state() {
    if (!game_state.is_object()) {
        game_state = Json::object();
    }
    for (auto& [key, value] : default_keys()) {
        merge_default(key, std::move(value));
    }
    replace_damaged_records();
}

}  // namespace glimmerfen
