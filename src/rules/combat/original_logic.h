#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/combat/weapon_catalogue.h"
#include "rules/support/record_fields.h"

namespace glimmerfen::original_logic {

// The rules of wandering battles and of the weapon damage the weapons list shows.

// Only the first eight attacking elements: water, poison and cosmic attackers get 1.0 here.
inline constexpr ElementMatchup ELEMENT_ADVANTAGES[] = {
    {"fire", "ice", 2.0},        {"fire", "earth", 1.5},     {"fire", "water", 0.5},
    {"ice", "fire", 0.5},        {"ice", "lightning", 1.5},  {"ice", "earth", 2.0},
    {"lightning", "ice", 0.5},   {"lightning", "wind", 1.5}, {"lightning", "water", 2.0},
    {"earth", "lightning", 1.5}, {"earth", "wind", 0.5},     {"earth", "fire", 2.0},
    {"wind", "earth", 2.0},      {"wind", "fire", 0.5},      {"wind", "lightning", 0.5},
    {"shadow", "fire", 1.2},     {"shadow", "ice", 1.2},     {"shadow", "lightning", 1.2},
    {"shadow", "earth", 1.2},    {"shadow", "wind", 1.2},    {"shadow", "light", 2.0},
    {"light", "shadow", 2.0},    {"light", "fire", 1.1},     {"light", "ice", 1.1},
    {"light", "lightning", 1.1}, {"light", "earth", 1.1},    {"light", "wind", 1.1},
};

// base_damage x 1.2^(level - 1), truncated; 10 for a key outside the catalogue.
std::int64_t get_weapon_damage(std::string_view weapon_name, std::int64_t level);

double get_element_advantage(std::string_view attacker_element, std::string_view defender_element);

// The key of the weapon with the strictly highest damage x advantage; the bubble gun by default.
// `weapons` maps weapon keys to records with `level`.
std::string select_best_weapon(std::string_view enemy_element, const Json& weapons);

}  // namespace glimmerfen::original_logic
