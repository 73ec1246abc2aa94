#pragma once

#include <cstdint>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// Makes the `library` record when the game has none and always puts the player outside the
// library; writes `player_class` and `learned_spells` when absent. A training or library upgrade
// in progress is kept.
void initialize_library();

// The `library` map of game_state, or nullptr before initialize_library made it.
const Json* library_record();

// The library's level; absent counts as 1.
std::int64_t library_level();

// Whether the player is inside the library now.
bool is_in_library();

}  // namespace glimmerfen
