#pragma once

#include <string>

namespace glimmerfen::service {

// A LIKE pattern (escape character '\') matching any text that contains `text`: the search text
// matches itself only, its own wildcards escaped.
std::string contains_pattern(const std::string& text);

}  // namespace glimmerfen::service
