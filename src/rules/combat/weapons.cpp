/*
 * Works out weapon levels and prices, lists the owned weapons and buys upgrades, all against
 * game_state. The bubble gun's level can sit in two places, the `bubble_gun_level` field and its
 * entry in the `weapons` map. The field wins when present, so listing refreshes the entry first
 * and an upgrade writes both. Damage figures come from original_logic, not from the linear dungeon
 * rule.
 */
#include "rules/combat/weapons.h"

#include <algorithm>
#include <cmath>

#include "rules/combat/original_logic.h"
#include "rules/combat/weapon_catalogue.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

constexpr double PRICE_GROWTH = 1.15;

// Gives 0, not 1, for a weapon without a record; the callers apply the floor of 1.
std::int64_t stored_level(const Json& weapons, const std::string& key) {
    const Json* record = find_map(weapons, key);
    return record ? read_int(*record, "level", 0) : 0;
}

std::string capitalised(std::string_view word) {
    std::string text(word);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

void set_stored_level(const std::string& key, std::int64_t level) {
    Json& entry = game_state["weapons"][key];
    // A bare number or string cannot take a "level" field, so it is replaced by an object; an
    // existing object keeps its other fields.
    if (!entry.is_object()) {
        entry = Json::object();
    }
    entry["level"] = level;
}

void sync_bubble_gun_entry() {
    Json* weapons = find_map(game_state, "weapons");
    // An existing entry is refreshed but none is added, so the list does not gain a gun the map
    // lacks.
    if (weapons && weapons->contains("bubble_gun")) {
        set_stored_level("bubble_gun", bubble_gun_level());
    }
}

}  // namespace

std::int64_t bubble_gun_level_in(const Json& weapons) {
    // Presence decides, not the value: a field holding 0 gives level 1 even when the map stores a
    // higher level.
    if (game_state.contains("bubble_gun_level")) {
        return std::max<std::int64_t>(get_int("bubble_gun_level", 1), 1);
    }
    return std::max<std::int64_t>(stored_level(weapons, "bubble_gun"), 1);
}

std::int64_t bubble_gun_level() {
    const Json* weapons = find_map(game_state, "weapons");
    return bubble_gun_level_in(weapons ? *weapons : Json::object());
}

std::int64_t weapon_level(std::string_view key) {
    if (key == "bubble_gun") {
        return bubble_gun_level();
    }
    const Json* weapons = find_map(game_state, "weapons");
    return weapons ? std::max<std::int64_t>(stored_level(*weapons, std::string(key)), 1) : 1;
}

std::int64_t get_weapon_cost(std::string_view weapon_name, std::int64_t current_level) {
    const WeaponInfo* weapon = find_weapon(weapon_name);
    if (!weapon) {
        return 0;
    }
    // For the bubble gun, level 1 costs 50 x 1.15 = 57.5, cut to 57, and level 2 costs 66.125, cut
    // to 66.
    return to_whole(static_cast<double>(weapon->base_cost) *
                    std::pow(PRICE_GROWTH, static_cast<double>(current_level)));
}

std::vector<OwnedWeapon> list_owned_weapons() {
    sync_bubble_gun_entry();
    std::vector<OwnedWeapon> rows;
    const Json* weapons = find_map(game_state, "weapons");
    if (!weapons) {
        return rows;
    }
    for (const auto& [key, record] : weapons->items()) {
        const WeaponInfo* weapon = find_weapon(key);
        if (!weapon) {
            continue;
        }
        std::int64_t level = weapon_level(key);
        rows.push_back({key, level, capitalised(weapon->element),
                        original_logic::get_weapon_damage(key, level),
                        get_weapon_cost(key, level)});
    }
    return rows;
}

WeaponUpgrade upgrade_weapon(std::string_view key) {
    WeaponUpgrade upgrade;
    std::string name(key);
    const Json* weapons = find_map(game_state, "weapons");
    // Ownership means a key in the map, for the bubble gun too.
    if (!find_weapon(key) || !weapons || !weapons->contains(name)) {
        return upgrade;
    }
    std::int64_t level = weapon_level(key);
    std::int64_t budget = get_int("diamonds", 0);
    // From level 1 with 130 diamonds, a bubble gun takes 57 and then 66; the 7 left do not reach
    // the next price of 76, so it ends at level 3 with 123 spent.
    for (;;) {
        std::int64_t price = get_weapon_cost(key, level);
        // A price that does not grow would be paid for ever.
        if (price <= 0 || budget < price) {
            break;
        }
        budget -= price;
        upgrade.diamonds_spent += price;
        ++upgrade.levels_gained;
        ++level;
    }
    // Nothing in game_state has been changed up to here, so a failed purchase leaves the record as
    // it was.
    if (upgrade.levels_gained == 0) {
        return upgrade;
    }
    upgrade.new_level = level;
    game_state["diamonds"] = get_int("diamonds", 0) - upgrade.diamonds_spent;
    set_stored_level(name, level);
    // The field overrides the map entry when levels are read, so leaving it old would hide the
    // levels just bought.
    if (key == "bubble_gun") {
        game_state["bubble_gun_level"] = level;
    }
    upgrade.announcement =
        "Upgraded " + display_name(key) + " " + std::to_string(upgrade.levels_gained) + " level" +
        (upgrade.levels_gained > 1 ? "s" : "") + " to level " + std::to_string(level) +
        "! New damage: " + std::to_string(original_logic::get_weapon_damage(key, level));
    return upgrade;
}

}  // namespace glimmerfen
