/*
 * Puts durations into words in two styles, kept apart by namespace. One walks a table of units,
 * skips those that are zero and matches the plural to the count; the other computes its three
 * figures separately and has fixed words.
 */
#include "rules/text/time_format.h"

#include <cmath>
#include <cstdint>

#include "rules/support/whole_number.h"

namespace glimmerfen::mechanics {

namespace {

struct Unit {
    std::int64_t seconds;
    const char* word;
};

// Largest first: each unit takes its share and leaves the remainder to the next.
constexpr Unit UNITS[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}};

}  // namespace

std::string format_time_remaining(double seconds) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(seconds > 0.0)) {
        return "0 minutes";
    }
    std::int64_t left = to_whole(std::floor(seconds));
    std::string text;
    for (const auto& unit : UNITS) {
        std::int64_t count = left / unit.seconds;
        // 90060 seconds leave 3660 after one day, then 60 after one hour, then 0 after one minute.
        left %= unit.seconds;
        if (count == 0) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(count) + " " + unit.word + (count > 1 ? "s" : "");
    }
    // Nothing was added when fewer than 60 seconds were left.
    return text.empty() ? "less than 1 minute" : text;
}

}  // namespace glimmerfen::mechanics

namespace glimmerfen::library {

std::string format_time_remaining(double seconds) {
    std::int64_t days = to_whole(seconds / 86400.0);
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
