/*
 * Splits a duration into days, hours and minutes by remainders, and names hours even when they are
 * zero once there are days.
 */
#include "rules/text/library_time_format.h"

#include <cmath>
#include <cstdint>

#include "rules/support/whole_number.h"

namespace glimmerfen::library {

std::string format_time_remaining(double seconds) {
    std::int64_t days = to_whole(seconds / 86400.0);
    // For 4800 seconds, days are 0, hours 4800 / 3600 cut to 1, and minutes 1200 / 60 = 20.
    std::int64_t hours = to_whole(std::fmod(seconds, 86400.0) / 3600.0);
    std::int64_t minutes = to_whole(std::fmod(seconds, 3600.0) / 60.0);
    std::string text = std::to_string(minutes) + " minutes";
    if (days > 0) {
        return std::to_string(days) + " days " + std::to_string(hours) + " hours " + text;
    }
    if (hours > 0) {
        return std::to_string(hours) + " hours " + text;
    }
    return text;
}

}  // namespace glimmerfen::library
