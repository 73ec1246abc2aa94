/*
 * Stages battles between the player's pets and a wandering foe. check_combat_trigger guards the
 * timing and calls simulate_combat, which draws a foe with generate_npc and settles it by one
 * spell for a spellcaster or by weapon and pet rounds for others. Balance and combat level are
 * changed here, while the result carries the text for the caller. Fighters and enemy pets exist
 * for one battle only, so no wounds are kept in game_state.
 */
#include "rules/open_world/wandering_battle.h"

#include <algorithm>
#include <cmath>

#include "rules/combat/original_logic.h"
#include "rules/combat/spell_attack.h"
#include "rules/combat/weapon_catalogue.h"
#include "rules/combat/weapons.h"
#include "rules/economy/pets.h"
#include "rules/library/class_change.h"
#include "rules/open_world/wandering_enemies.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double BATTLE_INTERVAL_MS = 900'000.0;
constexpr std::int64_t MAX_ENEMY_PETS = 3;
constexpr std::int64_t LEVEL_VARIANCE = 2;
constexpr std::int64_t ENEMY_HP_PER_LEVEL = 25;
// A pet's damage stat also sets its toughness: 20 damage gives 100 hit points.
constexpr std::int64_t PET_HP_PER_DAMAGE = 5;
constexpr std::int64_t ENEMY_DAMAGE_PER_LEVEL = 3;
constexpr int MAX_ROUNDS = 10;
// The share of the stolen sum starts at 5% and grows by up to SHARE_SPREAD with the random
// fraction.
constexpr double MIN_SHARE = 0.05;
constexpr double SHARE_SPREAD = 0.10;
constexpr double LOSS_SHARE = 0.05;
constexpr std::int64_t MIN_SPELL_REWARD = 100;
constexpr std::int64_t MAX_SPELL_REWARD = 300;

// A player pet prepared for one battle. The rounds read only hp and knocked; name and level serve
// to look up the stats that hp is derived from.
struct Fighter {
    std::string name;
    std::int64_t level = 1;
    std::int64_t hp = 0;
    bool knocked = false;
    PetStats stats;
};

bool has_pets() {
    const Json* pets = find_map(game_state, "pets");
    return pets && !pets->empty();
}

double average_pet_level(const Json& pets) {
    // Also keeps the division below from dividing by zero. Pets at levels 3 and 6 average 4.5, and
    // the fraction is kept for the level draw in generate_npc.
    if (!pets.is_object() || pets.empty()) {
        return 0.0;
    }
    double total = 0.0;
    for (const auto& [name, pet] : pets.items()) {
        total += static_cast<double>(read_int(pet, "level", 1));
    }
    return total / static_cast<double>(pets.size());
}

// Returns indices into the side as it stands now. The list is a snapshot: a later strike does not
// remove an entry, which fight_rounds relies on.
template <class Side>
std::vector<std::size_t> standing(const std::vector<Side>& side) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < side.size(); ++i) {
        if (!side[i].knocked) {
            indices.push_back(i);
        }
    }
    return indices;
}

template <class Side>
void strike(Side& target, std::int64_t damage) {
    // hp may fall below 0 and is not clamped, since knocked is what the rounds test. Damage must
    // be positive; both callers raise it to at least 1.
    target.hp = saturating_add(target.hp, -damage);
    target.knocked = target.hp <= 0;
}

std::vector<Fighter> player_fighters() {
    std::vector<Fighter> fighters;
    const Json* pets = find_map(game_state, "pets");
    if (!pets) {
        return fighters;
    }
    for (const auto& [name, pet] : pets->items()) {
        Fighter fighter{name, read_int(pet, "level", 1), 0, false, {}};
        fighter.stats = calculate_pet_stats(name, fighter.level);
        // Every pet enters at full health, whatever happened in an earlier battle.
        fighter.hp = saturating_mul(fighter.stats.damage, PET_HP_PER_DAMAGE);
        fighters.push_back(std::move(fighter));
    }
    return fighters;
}

// Up to ten rounds: the player's weapon strikes one standing enemy pet, then one of the enemy
// pets that stood when the round began strikes a standing player pet. True when more player
// pets stand at the end; an equal count is a loss.
bool fight_rounds(WanderingNpc& enemy, std::vector<Fighter>& fighters, std::int64_t dealt) {
    // A weak weapon or a poor element match can truncate to 0; raising it to 1 makes each hit
    // count.
    const std::int64_t weapon_hit = std::max<std::int64_t>(1, dealt);
    // One enemy pet at level 4 has 100 hit points. Against a hit of 30 it strikes back for 12 in
    // rounds one to three, then falls in the fourth before it can strike, so a lone player pet
    // with 100 hit points wins with 64 left.
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        const std::vector<std::size_t> noted = standing(enemy.pets);
        if (!noted.empty()) {
            strike(enemy.pets[noted[random_index(noted.size())]], weapon_hit);
        }
        if (standing(enemy.pets).empty()) {
            break;
        }
        const std::vector<std::size_t> defenders = standing(fighters);
        if (!defenders.empty()) {
            // noted cannot be empty here, because a side with no standing pets has already left
            // the loop. Drawing from it and not from a fresh list lets a pet knocked out this
            // round still strike back.
            const EnemyPet& attacker = enemy.pets[noted[random_index(noted.size())]];
            Fighter& target = fighters[defenders[random_index(defenders.size())]];
            strike(target, std::max<std::int64_t>(
                               1, saturating_mul(attacker.level, ENEMY_DAMAGE_PER_LEVEL)));
        }
        if (standing(fighters).empty()) {
            break;
        }
    }
    return standing(fighters).size() > standing(enemy.pets).size();
}

// Opens the text of both weapon outcomes; the spell texts do not use it.
std::string alert(const WanderingNpc& enemy) {
    return "Combat alert! You're being attacked by " + enemy.name + "! " + enemy.taunt + " ";
}

BattleResult weapon_victory(const WanderingNpc& enemy) {
    double total = 0.0;
    for (const EnemyPet& pet : enemy.pets) {
        total += static_cast<double>(pet.level);
    }
    const double average =
        enemy.pets.empty() ? 0.0 : total / static_cast<double>(enemy.pets.size());
    const double share = MIN_SHARE + random_fraction() * SHARE_SPREAD;
    // An average level of 12 with a share of 0.10 gives 12 x 1000 x 0.10 = 1,200 bubbles.
    const std::int64_t reward = to_whole(average * 1000.0 * share);
    add_bubbles(reward);
    // One level per ten levels of the enemy average, at least 1: an average of 12 gives 1 and 25
    // gives 2. The gain is added straight to combat_level.
    const std::int64_t gain = std::max<std::int64_t>(1, to_whole(std::floor(average / 10.0)));
    const std::int64_t level = saturating_add(get_int("combat_level", 1), gain);
    game_state["combat_level"] = level;
    std::string text = alert(enemy) + "Victory! You stole " + format_thousands(reward) +
                       " bubbles! Gained " + std::to_string(gain) +
                       " combat XP! Combat level: " + std::to_string(level) + ".";
    return {text, true, reward};
}

BattleResult weapon_defeat(const WanderingNpc& enemy) {
    const std::int64_t balance = get_bubble_balance();
    // The fraction is dropped, so 1,000 bubbles lose 50 and a balance of 19 loses nothing.
    const std::int64_t loss = to_whole(static_cast<double>(balance) * LOSS_SHARE);
    // The floor of 0 matters for a balance that is already negative, which would otherwise stay
    // below zero.
    set_bubble_balance(std::max<std::int64_t>(0, balance - loss));
    return {alert(enemy) + "Defeat! You lost " + format_thousands(loss) + " bubbles.", false,
            std::nullopt};
}

std::string effect_phrase(double advantage) {
    // Exact comparison works because 2.0 and 0.5 have exact binary forms. Any other factor gets no
    // phrase.
    if (advantage == 2.0) {
        return " Super effective!";
    }
    if (advantage == 0.5) {
        return " Not very effective.";
    }
    return "";
}

BattleResult weapon_battle(WanderingNpc& enemy) {
    const Json* stored = find_map(game_state, "weapons");
    const std::string weapon =
        original_logic::select_best_weapon(enemy.element, stored ? *stored : Json::object());
    const std::int64_t damage = original_logic::get_weapon_damage(weapon, weapon_level(weapon));
    const WeaponInfo* info = find_weapon(weapon);
    // A weapon the catalogue does not hold is matched with an empty element.
    const double advantage =
        original_logic::get_element_advantage(info ? info->element : "", enemy.element);
    const std::int64_t dealt = to_whole(static_cast<double>(damage) * advantage);
    // Spoken before the rounds are fought, so the player hears the weapon first and the outcome
    // arrives in the returned text.
    speak_as_character("Using " + weapon + " against " + enemy.name + "! You deal " +
                           std::to_string(dealt) + " damage!" + effect_phrase(advantage),
                       "narrator");
    // Built before the rounds, which change hp and knocked in place.
    std::vector<Fighter> fighters = player_fighters();
    return fight_rounds(enemy, fighters, dealt) ? weapon_victory(enemy) : weapon_defeat(enemy);
}

// Settles the fight with a single cast and no rounds. A miss or a weak hit takes no bubbles here,
// unlike a weapon defeat.
BattleResult spell_battle(const WanderingNpc& enemy) {
    const Json* best = get_best_spell_for_combat(enemy.element);
    if (!best) {
        return {"A wild enemy appears, but you have no spells to fight with!", {}, {}};
    }
    // A copy: the pointer is into the record, which a reward changes.
    const Json spell = *best;
    auto roll = announce_spell_combat(spell, enemy.name, enemy.element, "normal");
    if (!roll || !roll->hit) {
        return {"Your spell missed " + enemy.name + "! The enemy escapes.", {}, {}};
    }
    // Equal damage is enough: enemy pets at levels 4 and 6 have 100 + 150 hit points, so 250 wins
    // and 249 does not.
    if (roll->damage < enemy_strength(enemy)) {
        return {"Your spell wasn't strong enough to defeat " + enemy.name + ". The enemy escapes.",
                {},
                {}};
    }
    const std::int64_t reward = random_int(MIN_SPELL_REWARD, MAX_SPELL_REWARD);
    add_bubbles(reward);
    return {"Victory! You defeated " + enemy.name + " and earned " + format_thousands(reward) +
                " bubbles!",
            {},
            {}};
}

}  // namespace

std::optional<BattleResult> check_combat_trigger() {
    const double now = now_ms();
    if (!has_pets()) {
        return std::nullopt;
    }
    if (now - get_number("last_combat_time", 0.0) < BATTLE_INTERVAL_MS) {
        return std::nullopt;
    }
    // Stamped before the fight, so every outcome restarts the wait, even a spellcaster having no
    // spell to use. Calling simulate_combat directly leaves the clock untouched.
    game_state["last_combat_time"] = now;
    return simulate_combat();
}

std::optional<BattleResult> simulate_combat() {
    if (!has_pets()) {
        return std::nullopt;
    }
    // The dereference relies on has_pets above, which has confirmed that the map exists.
    WanderingNpc enemy = generate_npc(*find_map(game_state, "pets"));
    if (is_spellcaster()) {
        return spell_battle(enemy);
    }
    return weapon_battle(enemy);
}

WanderingNpc generate_npc(const Json& player_pets) {
    const double average = average_pet_level(player_pets);
    const WanderingEnemy& foe = WANDERING_ENEMIES[random_index(std::size(WANDERING_ENEMIES))];
    WanderingNpc enemy{std::string(foe.name),
                       std::string(foe.element),
                       std::string(foe.taunts[random_index(std::size(foe.taunts))]),
                       {}};
    const auto owned = static_cast<std::int64_t>(player_pets.is_object() ? player_pets.size() : 0);
    // A draw of 3 against a player with two pets gives two. An empty or non-map record gives none.
    const std::int64_t count = std::min(owned, random_int(1, MAX_ENEMY_PETS));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t variance = random_int(-LEVEL_VARIANCE, LEVEL_VARIANCE);
        // Each enemy pet draws its own variance. An average of 4.5 with -2 gives 2.5, truncated to
        // level 2 and 50 hit points; an average of 1 with -2 would give -1 and is raised to 1.
        const std::int64_t level =
            std::max<std::int64_t>(1, to_whole(average + static_cast<double>(variance)));
        enemy.pets.push_back({level, saturating_mul(level, ENEMY_HP_PER_LEVEL), false});
    }
    return enemy;
}

// The enemy itself has no hit points, only its pets do; their sum is what a spell must beat,
// which makes a foe with more or stronger pets harder to drive off.
std::int64_t enemy_strength(const WanderingNpc& enemy) {
    std::int64_t total = 0;
    // Saturating, so very high levels stop at the largest value and do not wrap to a negative
    // strength.
    for (const EnemyPet& pet : enemy.pets) {
        total = saturating_add(total, pet.hp);
    }
    return total;
}

}  // namespace glimmerfen
