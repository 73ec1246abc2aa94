#pragma once

namespace glimmerfen {

// Entering pays what the guards made while the player was away, leaves the dungeon, greets the
// player, starts the palace music and saves.
void enter_palace();

// Leaving says goodbye, stops the music and saves.
void leave_palace();

}  // namespace glimmerfen
