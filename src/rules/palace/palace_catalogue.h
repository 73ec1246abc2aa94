/*
 * Fixed tables that set the numbers and texts of the palace rules. The production lookup scans its
 * rows by class name and falls back to a shared row, so it yields a result for any name. Quest
 * templates, scroll types and attackers are picked by a random index, so their order decides which
 * row a given draw selects, and reordering them changes a scripted replay. Defence values are
 * looked up by kind, with a separate constant for kinds that have no row.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace glimmerfen {

// The palace's constant tables: what guards make, who brings palace quests, who attacks, and how
// hard guards and traps hit back.

struct GuardProduction {
    std::string_view guard_class;
    double per_hour;            // one guard of level 1
    std::string_view resource;  // "bubbles" or "diamonds"
};

inline constexpr GuardProduction GUARD_PRODUCTION[] = {
    {"warrior", 2, "bubbles"},       {"archer", 1.5, "bubbles"},
    {"mage", 1, "bubbles"},          {"monster", 3, "bubbles"},
    {"Slime", 1, "bubbles"},         {"Fire Imp", 2, "bubbles"},
    {"Rock Golem", 4, "bubbles"},    {"Thunder Sprite", 1.5, "bubbles"},
    {"Shadow Beast", 3, "diamonds"}, {"Diamond Thief", 5, "diamonds"},
};
inline constexpr GuardProduction OTHER_GUARD_PRODUCTION = {"", 1, "bubbles"};

// The match is exact and case-sensitive: "slime" misses the "Slime" row and gets the fallback row.
// The reference points into a constant table, so it stays valid for the whole run.
constexpr const GuardProduction& guard_production(std::string_view guard_class) {
    for (const GuardProduction& row : GUARD_PRODUCTION) {
        if (row.guard_class == guard_class) {
            return row;
        }
    }
    return OTHER_GUARD_PRODUCTION;
}

struct PalaceQuestTemplate {
    std::string_view giver;
    std::string_view text;
    std::string_view resource;
    // Scaled by the quest enhancer alone, while base_diamonds also grows with the player's income.
    std::int64_t base_amount;
    std::int64_t base_diamonds;
    double scroll_chance;
    std::string_view voice;
};

inline constexpr PalaceQuestTemplate PALACE_QUEST_TEMPLATES[] = {
    {"Royal Miner", "I've been mining in the palace depths", "stone", 50, 10, 0.1, "merchant"},
    {"Chief Lumberjack", "The palace gardens provided excellent wood", "wood", 40, 8, 0.1,
     "merchant"},
    {"Crystal Seeker", "I found magical crystals in the palace towers", "crystal", 20, 15, 0.15,
     "wizard"},
};

inline constexpr std::string_view SCROLL_TYPES[] = {"Fire Trap", "Ice Trap", "Lightning Trap",
                                                    "Poison Trap"};

struct PalaceAttacker {
    std::string_view name;
    std::int64_t base_hp;
    std::string_view taunt;
    std::string_view voice;
};

inline constexpr PalaceAttacker PALACE_ATTACKERS[] = {
    {"Dark Wizard", 150, "Your palace will fall to my dark magic!", "wizard"},
    {"Greedy Merchant", 120, "I'll buy your palace for pennies!", "merchant"},
    {"Evil Fairy", 100, "Time to sprinkle some chaos dust!", "fairy"},
};

struct DefenceValue {
    std::string_view kind;
    // Multiplied by level, and for guards by their count too: two level 3 warriors deal 15 * 3 * 2
    // = 90.
    std::int64_t damage_per_level;
};

inline constexpr DefenceValue GUARD_DEFENCE[] = {{"warrior", 15}, {"archer", 12}, {"mage", 10}};
inline constexpr std::int64_t OTHER_GUARD_DEFENCE = 8;

inline constexpr DefenceValue TRAP_DEFENCE[] = {
    {"spike", 20}, {"fire", 30}, {"ice", 25}, {"poison", 35}};
inline constexpr std::int64_t OTHER_TRAP_DEFENCE = 15;

// The resources an attack that breaks through takes a tenth of, in this order.
inline constexpr std::string_view RAIDED_RESOURCES[] = {"stone", "wood", "crystal", "iron"};

}  // namespace glimmerfen
