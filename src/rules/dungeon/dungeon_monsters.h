#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace glimmerfen {

struct ResourceAmount {
    std::string_view resource;
    std::int64_t amount;
};

struct DungeonMonster {
    std::string_view name;
    std::string_view element;
    std::int64_t base_hp;
    std::int64_t base_damage;
    ResourceAmount resources[2];  // won per victory, in this order
};

inline constexpr DungeonMonster DUNGEON_MONSTERS[] = {
    {"Slime", "water", 50, 10, {{"stone", 5}, {"wood", 3}}},
    {"Fire Imp", "fire", 60, 12, {{"stone", 4}, {"crystal", 2}}},
    {"Rock Golem", "earth", 100, 8, {{"stone", 10}, {"iron", 3}}},
    {"Thunder Sprite", "lightning", 45, 15, {{"wood", 5}, {"crystal", 3}}},
    {"Shadow Beast", "shadow", 70, 13, {{"crystal", 5}, {"iron", 2}}},
    {"Light Guardian", "light", 80, 11, {{"wood", 4}, {"crystal", 4}}},
    {"Wind Wraith", "wind", 55, 14, {{"stone", 3}, {"wood", 6}}},
    {"Void Stalker", "cosmic", 90, 16, {{"essence", 4}, {"crystal", 3}}},
    {"Crystal Titan", "crystal", 120, 9, {{"crystal", 8}, {"iron", 4}}},
};

// The monsters a player meets by level: up to 3 the first tier, up to 6 the second, then the
// third. Each tier is a run of the table above.
inline constexpr std::span<const DungeonMonster> DUNGEON_TIERS[] = {
    std::span<const DungeonMonster>(DUNGEON_MONSTERS).subspan(0, 2),
    std::span<const DungeonMonster>(DUNGEON_MONSTERS).subspan(2, 3),
    std::span<const DungeonMonster>(DUNGEON_MONSTERS).subspan(5, 4),
};
inline constexpr std::int64_t DUNGEON_TIER_TOP_LEVELS[] = {3, 6};

// The resources a new dungeon record starts with, at 0.
inline constexpr std::string_view DUNGEON_STARTING_RESOURCES[] = {"stone", "wood", "crystal",
                                                                  "iron"};

// nullptr for a name the table does not hold.
constexpr const DungeonMonster* find_dungeon_monster(std::string_view name) {
    for (const DungeonMonster& monster : DUNGEON_MONSTERS) {
        if (monster.name == name) {
            return &monster;
        }
    }
    return nullptr;
}

}  // namespace glimmerfen
