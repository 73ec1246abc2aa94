#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// Wandering battles: while the player pops in the open world with pets, a foe attacks at most
// once every fifteen minutes. The clock is game_state["last_combat_time"], in milliseconds.

struct EnemyPet {
    std::int64_t level = 1;
    std::int64_t hp = 0;
    bool knocked = false;
};

struct WanderingNpc {
    std::string name;
    std::string element;
    std::string taunt;
    std::vector<EnemyPet> pets;
};

// `victory` and `reward` are set by a weapon battle only (`reward` on a win).
struct BattleResult {
    std::string text;
    std::optional<bool> victory;
    std::optional<std::int64_t> reward;
};

// A battle once fifteen minutes have passed since the last one began; nullopt, with the clock
// left alone, for a player without pets.
std::optional<BattleResult> check_combat_trigger();

// One battle: by weapon, or by one spell for a spellcaster; nullopt without pets.
std::optional<BattleResult> simulate_combat();

// A foe drawn from the table with one to three pets (never more than the player has) of about
// the average level of `player_pets`.
WanderingNpc generate_npc(const Json& player_pets);

// What a spell must deal to defeat the foe: its pets' hit points together.
std::int64_t enemy_strength(const WanderingNpc& enemy);

}  // namespace glimmerfen
