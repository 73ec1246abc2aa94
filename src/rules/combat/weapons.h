#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The bubble gun's level: `bubble_gun_level` when present, else the stored
// `weapons.bubble_gun.level` when it is at least 1, else 1. The cloud save carries only the map, so
// without the fallback every restart would take back the levels the player paid for.
std::int64_t bubble_gun_level();
// The same reading with `weapons` standing in for the stored map.
std::int64_t bubble_gun_level_in(const Json& weapons);

// An owned weapon's level with a floor of 1 (the bubble gun through `bubble_gun_level`); 1 when
// the weapon is not owned.
std::int64_t weapon_level(std::string_view key);

// Diamonds for the level after `current_level`: base_cost x 1.15^current_level in double
// precision, truncated; 0 for a key outside the catalogue.
std::int64_t get_weapon_cost(std::string_view weapon_name, std::int64_t current_level);

// One row of the weapons list.
struct OwnedWeapon {
    std::string key;
    std::int64_t level = 1;
    std::string element;
    std::int64_t damage = 0;  // at this level, as wandering battles count it
    std::int64_t upgrade_cost = 0;
};

// The owned weapons of the catalogue in the order they were bought, after bringing the stored
// bubble-gun entry, when there is one, up to the bubble gun's level.
std::vector<OwnedWeapon> list_owned_weapons();

// What pressing "Upgrade Selected Weapon" came to.
struct WeaponUpgrade {
    std::int64_t levels_gained = 0;
    std::int64_t diamonds_spent = 0;
    std::int64_t new_level = 0;
    std::string announcement;  // spoken by the narrator after a purchase
};

// Buys as many levels of an owned weapon as the diamonds pay for at the moment of the call; no
// levels when the diamonds do not reach the next price (or the price does not grow). The caller
// speaks the announcement and saves.
WeaponUpgrade upgrade_weapon(std::string_view key);

}  // namespace glimmerfen
