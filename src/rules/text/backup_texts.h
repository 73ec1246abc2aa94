#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen {

// When a backup of the game was saved, on the player's own clock, "YYYY-MM-DD HH:MM:SS": a
// save every few seconds is told apart from the one before it. "Unknown" for no time (0) or
// one the system cannot show.
std::string backup_time_text(double seconds_since_epoch);

// A saved game's balances as the narrator says them: "1,234 bubbles, 5 diamonds, 0 rubies".
std::string backup_balances_text(std::int64_t bubbles, std::int64_t diamonds, std::int64_t rubies);

}  // namespace glimmerfen
