/*
 * Weapon damage, element advantage and combat experience are worked out here on the shared
 * game_state record. calculate_dungeon_damage copies the owned weapons, picks one by element
 * advantage alone and then multiplies that weapon's linear damage by the advantage. The advantage
 * lookup tries the local table first and falls back to the wandering-battle table, so a pair in
 * neither gives 1.0. gain_combat_xp stands apart from that path; the level it stores feeds
 * get_combat_multiplier.
 */
#include "rules/combat/combat.h"

#include <algorithm>

#include "rules/combat/original_logic.h"
#include "rules/combat/weapon_catalogue.h"
#include "rules/combat/weapons.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/display_name.h"

namespace glimmerfen::combat {

namespace {

constexpr std::int64_t UNKNOWN_WEAPON_DAMAGE = 10;
constexpr std::int64_t XP_PER_LEVEL = 100;

// The attackers the wandering-battle table leaves out; the other eight rows are shared with it.
constexpr ElementMatchup DUNGEON_ONLY_ADVANTAGES[] = {
    {"water", "fire", 2.0},    {"water", "earth", 1.5},      {"water", "lightning", 0.5},
    {"poison", "water", 1.5},  {"poison", "earth", 1.2},     {"poison", "light", 0.8},
    {"cosmic", "shadow", 1.8}, {"cosmic", "light", 1.8},     {"cosmic", "fire", 1.3},
    {"cosmic", "ice", 1.3},    {"cosmic", "lightning", 1.3}, {"cosmic", "earth", 1.3},
    {"cosmic", "wind", 1.3},
};

// The weapons the dungeon chooses from. A player who owns nothing fights with a bubble gun that is
// not written into the record; otherwise the stored bubble-gun entry is brought up to its level.
Json dungeon_weapons() {
    // Read first: without a `bubble_gun_level` field the level comes from the very entry that is
    // replaced below.
    std::int64_t gun_level = bubble_gun_level();
    Json* stored = find_map(game_state, "weapons");
    if (!stored || stored->empty()) {
        return Json{{"bubble_gun", {{"level", gun_level}}}};
    }
    (*stored)["bubble_gun"] = Json{{"level", gun_level}};
    return *stored;
}

std::int64_t owned_level(const Json& owned, const std::string& key) {
    const Json* record = find_map(owned, key);
    return record ? std::max<std::int64_t>(read_int(*record, "level", 1), 1) : 1;
}

}  // namespace

// Level 4 gives 1 + 3 x 0.3 = 1.9. The level has no floor here: a stored 0 gives 0.7, and the
// dungeon payout applies its own minimum of 1.0.
double get_combat_multiplier() {
    return 1.0 + static_cast<double>(get_int("combat_level", 1) - 1) * 0.3;
}

std::int64_t get_weapon_damage(std::string_view weapon_name, std::int64_t level) {
    const WeaponInfo* weapon = find_weapon(weapon_name);
    // Growth is linear here: a level 3 flame thrower deals 14 x 3 = 42, where original_logic gives
    // 14 x 1.44, cut to 20.
    return weapon ? saturating_mul(weapon->base_damage, level) : UNKNOWN_WEAPON_DAMAGE;
}

double get_element_advantage(std::string_view weapon_element, std::string_view monster_element) {
    for (const auto& matchup : DUNGEON_ONLY_ADVANTAGES) {
        if (matchup.attacker == weapon_element && matchup.defender == monster_element) {
            return matchup.multiplier;
        }
    }
    return original_logic::get_element_advantage(weapon_element, monster_element);
}

DungeonDamage calculate_dungeon_damage(std::string_view monster_element) {
    Json owned = dungeon_weapons();
    std::string best = "bubble_gun";
    double best_advantage = get_element_advantage("water", monster_element);
    for (const auto& [key, record] : owned.items()) {
        const WeaponInfo* weapon = find_weapon(key);
        if (!weapon) {
            continue;
        }
        double advantage = get_element_advantage(weapon->element, monster_element);
        // Levels do not enter the choice. Against ice a level 1 flame thrower (2.0) is picked over
        // a level 10 bubble gun (1.0) and deals 14 x 1 x 2.0 = 28.
        if (advantage > best_advantage) {
            best = key;
            best_advantage = advantage;
        }
    }
    double damage = static_cast<double>(get_weapon_damage(best, owned_level(owned, best)));
    return {to_whole(damage * best_advantage), display_name(best), best_advantage};
}

bool gain_combat_xp(std::int64_t amount) {
    std::int64_t level = get_int("combat_level", 1);
    std::int64_t xp = saturating_add(get_int("combat_xp", 0), amount);
    game_state["combat_xp"] = xp;
    std::int64_t needed = saturating_mul(level, XP_PER_LEVEL);
    if (xp < needed) {
        return false;
    }
    game_state["combat_level"] = saturating_add(level, 1);
    // The surplus carries over: at level 2 with 195 XP, 10 more make 205, so level 3 starts with
    // 205 - 200 = 5.
    game_state["combat_xp"] = xp - needed;
    return true;
}

}  // namespace glimmerfen::combat
