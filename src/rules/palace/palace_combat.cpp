/*
 * Resolves an attack on the palace in a single comparison: the summed damage of guards and traps
 * against the attacker's hit points, which grow with the player's income. A win pays bubbles,
 * combat XP and perhaps diamonds and rubies, while a loss takes part of the stored resources. The
 * timed check decides whether an attack is due, stamps the clock and then runs the fight, and
 * everything is read from and written to the shared game_state. Random draws happen in a fixed
 * order: attacker first, then the reward rolls of a win.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "rules/combat/combat.h"
#include "rules/economy/pets.h"
#include "rules/palace/palace.h"
#include "rules/palace/palace_catalogue.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// Twenty minutes in milliseconds.
constexpr double ATTACK_INTERVAL_MS = 1'200'000.0;

// The table and size must belong together, since the scan trusts size as its bound. A kind without
// a row gets `other`, so unknown guards and traps still defend.
std::int64_t defence_value(const DefenceValue* table, std::size_t size, std::string_view kind,
                           std::int64_t other) {
    for (std::size_t i = 0; i < size; ++i) {
        if (table[i].kind == kind) {
            return table[i].damage_per_level;
        }
    }
    return other;
}

// Upgrade income with the pet factor only: the ruby booster and timed boosts do not defend.
double palace_income() {
    // Starting at 1 keeps income positive without upgrades. An upgrade with boost 0.5 owned 4
    // times adds 2, giving 3 before the pet factor.
    double upgrade_income = 1.0;
    if (const Json* upgrades = find_map(game_state, "upgrades")) {
        for (const auto& [name, upgrade] : upgrades->items()) {
            if (upgrade.is_object() && upgrade.contains("boost") && upgrade.contains("owned")) {
                upgrade_income +=
                    read_number(upgrade, "boost", 0.0) * read_number(upgrade, "owned", 0.0);
            }
        }
    }
    return upgrade_income * calculate_pet_boost();
}

// Adds up value * level * count for guards and value * level for traps. Two level 3 archers (12 *
// 3 * 2 = 72) and a level 2 ice trap (25 * 2 = 50) deal 122. Without a palace record the damage is
// 0.
std::int64_t defence_damage() {
    const Json* palace = find_map(game_state, "palace");
    if (!palace) {
        return 0;
    }
    std::int64_t damage = 0;
    if (const Json* guards = find_map(*palace, "guards")) {
        for (const auto& [name, entry] : guards->items()) {
            const std::int64_t count = read_guard_count(entry);
            if (count <= 0) {
                continue;
            }
            const std::int64_t value =
                defence_value(GUARD_DEFENCE, std::size(GUARD_DEFENCE), name, OTHER_GUARD_DEFENCE);
            damage = saturating_add(
                damage, saturating_mul(saturating_mul(value, read_guard_level(entry)), count));
        }
    }
    if (const Json* traps = find_map(*palace, "traps")) {
        for (const auto& [kind, level_value] : traps->items()) {
            // A trap's entry is its level itself, not an object with a count as for guards, so
            // each kind counts once.
            const std::int64_t level = json_to_int(level_value, 0);
            if (level > 0) {
                const std::int64_t value =
                    defence_value(TRAP_DEFENCE, std::size(TRAP_DEFENCE), kind, OTHER_TRAP_DEFENCE);
                damage = saturating_add(damage, saturating_mul(value, level));
            }
        }
    }
    return damage;
}

std::string combat_xp_text() {
    const bool leveled_up = combat::gain_combat_xp(10);
    // Read after the XP is granted, so the text shows the level just reached. The XP target shown
    // is level * 100, for example 300 at level 3.
    const std::int64_t level = get_int("combat_level", 1);
    if (leveled_up) {
        return " Gained 10 combat XP and leveled up! Combat level: " + std::to_string(level) + ".";
    }
    return " Gained 10 combat XP. Combat level: " + std::to_string(level) + " (" +
           std::to_string(get_int("combat_xp", 0)) + "/" +
           std::to_string(saturating_mul(level, 100)) + " XP).";
}

// Pays the rewards while building the text, so calling it twice pays twice. With income 2 and
// treasure_chance 1, the bubbles come to 2 * 100 * 1.5 = 300, the diamond chance is 0.7 * 1.1 =
// 0.77 and the ruby chance 0.44. An amount is drawn only after its chance succeeds, so a win uses
// between two and four random draws.
std::string victory_text(double income, std::int64_t damage) {
    const double t = get_number("treasure_chance", 0.0);
    const std::int64_t bubbles = to_whole(income * 100.0 * (1.0 + t * 0.5));
    add_bubbles(bubbles);
    std::string text =
        "Your defenses dealt " + std::to_string(damage) +
        " damage and defeated the attacker! Rune chest: " + format_thousands(bubbles) + " bubbles";
    text += combat_xp_text();
    if (random_chance(0.7 * (1.0 + t * 0.1))) {
        const std::int64_t diamonds = to_whole(10.0 + t * 5.0 + random_fraction() * 20.0);
        add_to_int("diamonds", diamonds);
        text += ", " + std::to_string(diamonds) + " diamonds";
    }
    if (random_chance(0.4 * (1.0 + t * 0.1))) {
        const std::int64_t rubies = to_whole(5.0 + t * 2.0 + random_fraction() * 10.0);
        add_to_int("rubies", rubies);
        text += ", " + std::to_string(rubies) + " rubies";
    }
    return text + ". ";
}

// Each raided resource loses a tenth, at least 1, never more than the palace holds.
std::string raid_resources() {
    Json* palace = find_map(game_state, "palace");
    Json* resources = palace ? find_map(*palace, "resources") : nullptr;
    if (!resources) {
        return "";
    }
    std::vector<std::string> lost;
    for (std::string_view name : RAIDED_RESOURCES) {
        const std::string key(name);
        const std::int64_t current = read_int(*resources, key, 0);
        // A stock of 57 loses 5, a stock of 6 loses 1 and an empty one loses 0. A zero or negative
        // loss is neither written back nor listed.
        const std::int64_t loss = std::min(current, std::max<std::int64_t>(1, current / 10));
        if (loss > 0) {
            (*resources)[key] = current - loss;
            lost.push_back(std::to_string(loss) + " " + key);
        }
    }
    if (lost.empty()) {
        return "";
    }
    std::string list;
    for (const std::string& item : lost) {
        list += (list.empty() ? "" : ", ") + item;
    }
    return "Lost resources: " + list + ". ";
}

bool in_palace() {
    const Json* palace = find_map(game_state, "palace");
    return palace && read_bool(*palace, "in_palace", false);
}

}  // namespace

// Income up to 10 leaves the attacker at base hit points; an income of 50 multiplies them by 5, so
// a base of 150 becomes 750. Damage equal to the hit points counts as a win. The taunt is spoken
// before the outcome is worked out, and the outcome itself is only returned as text.
PalaceCombatResult palace_combat() {
    const PalaceAttacker& attacker = PALACE_ATTACKERS[random_index(std::size(PALACE_ATTACKERS))];
    const double income = palace_income();
    const std::int64_t hp =
        to_whole(static_cast<double>(attacker.base_hp) * std::max(1.0, income / 10.0));
    speak_as_character(std::string(attacker.taunt), std::string(attacker.voice));
    std::string announcement = "Palace Attack! " + std::string(attacker.name) + " attacks! ";
    const std::int64_t damage = defence_damage();

    if (damage >= hp) {
        announcement += victory_text(income, damage);
        auto_save();
        return {true, announcement};
    }
    announcement += "Your defenses dealt " + std::to_string(damage) +
                    " damage but the attacker had " + std::to_string(hp) + " HP. ";
    announcement += raid_resources();
    auto_save();
    return {false, announcement};
}

std::optional<std::string> check_palace_combat() {
    try {
        if (!in_palace()) {
            return std::nullopt;
        }
        const double now = now_ms();
        const double last = read_number(game_state["palace"], "lastCombatTime", 0.0);
        // A stored time of 0 means no attack has happened yet, so the first check inside the
        // palace triggers one at once.
        if (last != 0.0 && now - last < ATTACK_INTERVAL_MS) {
            return std::nullopt;
        }
        // Stamped before the fight, so if the fight throws, the next attack still waits the full
        // interval instead of being retried on the next check.
        game_state["palace"]["lastCombatTime"] = now;
        debug_log("Palace combat triggered");
        PalaceCombatResult result = palace_combat();
        auto_save();
        return result.announcement;
    } catch (const std::exception& error) {
        debug_log(std::string("Palace combat error: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace glimmerfen
