#pragma once

#include <string>
#include <string_view>

namespace glimmerfen {

// How a catalogue key is shown and spoken: "slime_cannon" -> "Slime Cannon".
std::string display_name(std::string_view key);

}  // namespace glimmerfen
