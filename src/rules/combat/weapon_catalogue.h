#pragma once

#include <cstdint>
#include <string_view>

namespace glimmerfen {

struct WeaponInfo {
    std::string_view key;
    std::string_view element;
    std::int64_t base_damage;
    std::int64_t base_cost;  // diamonds in the diamond shop, and the base of the upgrade price
};

// In the order the shops and the weapons list show them.
inline constexpr WeaponInfo WEAPONS[] = {
    {"bubble_gun", "water", 10, 50},         {"slime_cannon", "poison", 12, 100},
    {"flame_thrower", "fire", 14, 150},      {"ice_blaster", "ice", 16, 200},
    {"lightning_rod", "lightning", 18, 250}, {"shadow_blade", "shadow", 20, 300},
    {"wind_bow", "wind", 22, 350},           {"light_staff", "light", 24, 400},
    {"rock_launcher", "earth", 26, 450},     {"cosmic_ray", "cosmic", 28, 500},
};

// nullptr for a key the catalogue does not hold.
const WeaponInfo* find_weapon(std::string_view key);

// One multiplier of an element table: attacker against defender.
struct ElementMatchup {
    std::string_view attacker;
    std::string_view defender;
    double multiplier;
};

}  // namespace glimmerfen
