/*
 * Provides the exponential damage curve and the shorter element table, and combines them to choose
 * a weapon by total damage instead of by advantage alone. select_best_weapon works on the map it
 * is given, except that the bubble gun's level goes through bubble_gun_level_in, which prefers the
 * field in game_state.
 */
#include "rules/combat/original_logic.h"

#include <algorithm>
#include <cmath>

#include "rules/combat/weapons.h"
#include "rules/support/whole_number.h"

namespace glimmerfen::original_logic {

namespace {

constexpr std::int64_t UNKNOWN_WEAPON_DAMAGE = 10;

std::int64_t level_in(const Json& weapons, std::string_view key) {
    if (!weapons.is_object()) {
        return 1;
    }
    auto entry = weapons.find(std::string(key));
    if (entry == weapons.end() || !entry->is_object()) {
        return 1;
    }
    return std::max<std::int64_t>(read_int(*entry, "level", 1), 1);
}

}  // namespace

std::int64_t get_weapon_damage(std::string_view weapon_name, std::int64_t level) {
    const WeaponInfo* weapon = find_weapon(weapon_name);
    if (!weapon) {
        return UNKNOWN_WEAPON_DAMAGE;
    }
    // Level 1 leaves the base as it is; an ice blaster at level 3 deals 16 x 1.2^2 = 23.04, cut to
    // 23.
    return to_whole(static_cast<double>(weapon->base_damage) *
                    std::pow(1.2, static_cast<double>(level - 1)));
}

double get_element_advantage(std::string_view attacker_element, std::string_view defender_element) {
    for (const auto& matchup : ELEMENT_ADVANTAGES) {
        if (matchup.attacker == attacker_element && matchup.defender == defender_element) {
            return matchup.multiplier;
        }
    }
    return 1.0;
}

std::string select_best_weapon(std::string_view enemy_element, const Json& weapons) {
    std::string best = "bubble_gun";
    // The bubble gun is the baseline even when the map lacks it or is no object at all.
    double best_total = static_cast<double>(get_weapon_damage(best, bubble_gun_level_in(weapons))) *
                        get_element_advantage("water", enemy_element);
    if (!weapons.is_object()) {
        return best;
    }
    for (const auto& [key, record] : weapons.items()) {
        const WeaponInfo* weapon = find_weapon(key);
        // Already counted above under its own level rule; level_in would read the map's entry,
        // which can differ from `bubble_gun_level`.
        if (key == "bubble_gun" || !weapon) {
            continue;
        }
        double total = static_cast<double>(get_weapon_damage(key, level_in(weapons, key))) *
                       get_element_advantage(weapon->element, enemy_element);
        if (total > best_total) {
            best = key;
            best_total = total;
        }
    }
    return best;
}

}  // namespace glimmerfen::original_logic
