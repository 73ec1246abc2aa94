#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rules/dungeon/dungeon_monsters.h"

namespace glimmerfen {

// The dungeon: monsters met by the player's level, fights decided in one exchange, and an
// automatic fight every three minutes while the player is inside. Its record is
// game_state["dungeon"], with times in milliseconds since the epoch.

// A monster as met: the table's values scaled to the player's level.
struct Monster {
    std::string name;
    std::int64_t hp = 0;
    std::int64_t damage = 0;
    std::string element;
    std::span<const ResourceAmount> resources;
};

struct DungeonFight {
    bool victory = false;
    std::string text;
};

// Creates the dungeon record when game_state has none (outside, the four resources at 0, no
// fight yet).
void initialize_dungeon();

// (average pet level + bubble gun level) / 2, truncated; a pet without a level counts as 1 and
// no pets as 1.
std::int64_t dungeon_player_level();

// One draw among the monsters of the level's tier.
std::string get_monster_for_level(std::int64_t player_level);

// The table's monster with hp and damage grown by 1 + (level - 1) x 0.3, truncated; nullopt for
// a name the table does not hold.
std::optional<Monster> calculate_monster_stats(std::string_view monster_name,
                                               std::int64_t player_level);

// A monster of the player's level, logged.
Monster encounter_monster();

// One exchange. A weapon user's opening is spoken at once and begins the returned text again;
// the caller speaks the whole text. A win pays bubbles, maybe diamonds, the monster's resources,
// maybe a captured guard, and combat experience. Saves unless a spellcaster had nothing to cast.
DungeonFight fight_monster(const Monster& monster);

// One more of the monster as a palace guard, under the monster's name.
void capture_monster(const Monster& monster);

// While inside: the text of an automatic fight once three minutes have passed since the last,
// else nullopt. Fights picked by hand leave this clock alone.
std::optional<std::string> check_dungeon_combat();

}  // namespace glimmerfen
