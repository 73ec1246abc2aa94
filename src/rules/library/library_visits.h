#pragma once

#include <string>

namespace glimmerfen {

inline constexpr const char* LIBRARY_MUSIC = "library_with_bubbles";

// Puts the player inside: the library's music, the welcome, and a trainer starting the next
// lesson unless one is running already.
void enter_library();

// Puts the player outside, cancelling a running training (which is then lost); nothing when the
// player is not inside.
void leave_library();

// The library's status, one fact a line; "You are not in the library." outside. Finishes a
// training that is due, and names the running one with its time left.
std::string get_library_status();

}  // namespace glimmerfen
