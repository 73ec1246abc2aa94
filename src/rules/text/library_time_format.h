#pragma once

#include <string>

namespace glimmerfen::library {

// How the library's trainers speak a duration: "4 minutes", "1 hours 20 minutes",
// "2 days 0 hours 5 minutes". Seconds are dropped and the words stay plural, unlike the open
// world's mechanics::format_time_remaining.
std::string format_time_remaining(double seconds);

}  // namespace glimmerfen::library
