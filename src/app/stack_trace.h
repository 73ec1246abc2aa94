#pragma once

#include <string>

namespace glimmerfen {

// The calling thread's stack, a frame a line, for the fatal-error report.
std::string stack_trace();

}  // namespace glimmerfen
