#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The palace area: guards that produce bubbles or diamonds, palace quests and attacks. Its record
// is game_state["palace"], with camelCase keys and times in milliseconds since the epoch.

// Creates the palace record when game_state has none (outside, no guards, 0 essence).
void initialize_palace();

// Adds `count` guards of a class to the palace, creating the palace record and the class's entry
// (count 0, level 1, no collection time) when they are missing. The entry's level and collection
// clock are left as they are.
void add_palace_guards(std::string_view guard_class, std::int64_t count);

// A guard entry's count (never below 0) and level (never below 1, whatever a damaged save holds).
std::int64_t read_guard_count(const Json& entry);
std::int64_t read_guard_level(const Json& entry);

// The sum of `count` over every guard entry.
std::int64_t palace_guard_count();

// Per hour, one guard of the class at that level.
double calculate_guard_generation_rate(std::string_view guard_class, std::int64_t level);
// "bubbles" or "diamonds".
std::string get_guard_resource_type(std::string_view guard_class);

// Pays what the guards produced since their last collection.
void collect_palace_resources();

// Gives a palace quest when one is due; speaks its own text.
void check_palace_quest();

struct PalaceCombatResult {
    bool won = false;
    std::string announcement;
};

// One attack on the palace.
PalaceCombatResult palace_combat();

// The announcement of an attack when one was due and happened, else nullopt.
std::optional<std::string> check_palace_combat();

}  // namespace glimmerfen
