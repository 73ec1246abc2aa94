#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

struct QuestGiver {
    std::string_view name;
    std::string_view character;  // the voice the giver speaks with
};

inline constexpr QuestGiver QUEST_GIVERS[] = {
    {"Village Elder", "narrator"},
    {"Merchant", "merchant"},
    {"Wizard", "wizard"},
    {"Fairy", "fairy"},
};

// "{amount}" stands for the target.
inline constexpr std::string_view QUEST_TYPES[] = {
    "Pop {amount} bubbles to help the village",
    "Collect {amount} bubbles for the festival",
    "Gather {amount} bubbles to power the magic crystal",
    "Pop {amount} bubbles to complete the ritual",
};

// A quest text with its target written in, thousands grouped: "Pop 1,234 bubbles to ...".
std::string describe_quest(std::string_view quest_type, std::int64_t target);

// Targets and rewards scale with the earning rate: rate / 5, truncated, at least 1.
std::int64_t quest_difficulty(double bubbles_per_second);

// Gives a new quest when none is open and ten minutes have passed since the last one was given
// or finished. True when a quest was given.
bool generate_quest();

// Counts bubbles paid out toward the open quest and pays the quest giver's diamonds when the
// target is reached. The finished quest record, or nullopt.
std::optional<Json> check_quest_completion(std::int64_t bubbles_added);

}  // namespace glimmerfen
