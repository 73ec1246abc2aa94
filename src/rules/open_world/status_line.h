#pragma once

#include <string>

namespace glimmerfen {

// "Bubbles: 1,234 | BPS: 1.0 | Diamonds: 0 | Rubies: 0", with the boost and the open village
// quest when there are any.
std::string status_line_text();

}  // namespace glimmerfen
