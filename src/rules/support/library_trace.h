#pragma once

#include <string_view>

namespace glimmerfen {

// Appends one line to library_debug.txt in the working directory, the library's own trace.
void trace_library(std::string_view line);

}  // namespace glimmerfen
