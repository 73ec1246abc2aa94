#pragma once

#include <string>

namespace glimmerfen {

// The game's version text from version.txt in the resource folder. A missing file tells the
// player this copy is outdated.
std::string get_version();

}  // namespace glimmerfen
