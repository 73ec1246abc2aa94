#pragma once

#include <string>

namespace glimmerfen::mechanics {

// A duration in words for the open world's announcements: "1 day, 1 hour, 1 minute",
// "less than 1 minute", "0 minutes". The library speaks durations its own way.
std::string format_time_remaining(double seconds);

}  // namespace glimmerfen::mechanics
