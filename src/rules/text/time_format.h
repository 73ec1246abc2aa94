#pragma once

#include <string>

// The game speaks durations in two ways: the open world in words that follow the count, the
// library's trainers in fixed plural words. Both live here so that a reader sees the difference.

namespace glimmerfen::mechanics {

// A duration in words for the open world's announcements: "1 day, 1 hour, 1 minute",
// "less than 1 minute", "0 minutes".
std::string format_time_remaining(double seconds);

}  // namespace glimmerfen::mechanics

namespace glimmerfen::library {

// How the library's trainers speak a duration: "4 minutes", "1 hours 20 minutes",
// "2 days 0 hours 5 minutes". Seconds are dropped and the words stay plural.
std::string format_time_remaining(double seconds);

}  // namespace glimmerfen::library
