#pragma once

#include <string>

namespace glimmerfen {

// The spoken greeting with holdings, rate, pets and one hint.
std::string welcome_message();

// Once a local day: records the date, speaks the greeting as the narrator and saves.
// Returns true when the welcome was given.
bool give_daily_welcome();

}  // namespace glimmerfen
