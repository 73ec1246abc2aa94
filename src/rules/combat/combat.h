#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glimmerfen::combat {

// The rules of dungeon fights and of every combat-experience award.

// 1 + (combat_level - 1) x 0.3.
double get_combat_multiplier();

// base_damage x level; 10 for a key outside the catalogue.
std::int64_t get_weapon_damage(std::string_view weapon_name, std::int64_t level);

// From the full table of eleven attacking elements; 1.0 for every pair it does not list.
double get_element_advantage(std::string_view weapon_element, std::string_view monster_element);

struct DungeonDamage {
    std::int64_t total_damage = 0;
    std::string selected_weapon;  // shown name, "Bubble Gun"
    double advantage = 1.0;
};

// Picks the owned weapon with the strictly best element advantage (the bubble gun wins ties) and
// writes the bubble gun's entry into a non-empty `weapons` map.
DungeonDamage calculate_dungeon_damage(std::string_view monster_element);

// Adds experience; at most one combat level a call. True when the level rose.
bool gain_combat_xp(std::int64_t amount);

}  // namespace glimmerfen::combat
