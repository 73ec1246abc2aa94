/*
 * Finds a weapon by exact key; the pointer returned is into the constant table and stays valid.
 */
#include "rules/combat/weapon_catalogue.h"

#include <algorithm>

namespace glimmerfen {

const WeaponInfo* find_weapon(std::string_view key) {
    auto it = std::find_if(std::begin(WEAPONS), std::end(WEAPONS),
                           [&](const WeaponInfo& weapon) { return weapon.key == key; });
    return it == std::end(WEAPONS) ? nullptr : &*it;
}

}  // namespace glimmerfen
