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

constexpr Unit UNITS[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}};

}  // namespace

std::string format_time_remaining(double seconds) {
    if (!(seconds > 0.0)) {
        return "0 minutes";
    }
    std::int64_t left = to_whole(std::floor(seconds));
    std::string text;
    for (const auto& unit : UNITS) {
        std::int64_t count = left / unit.seconds;
        left %= unit.seconds;
        if (count == 0) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(count) + " " + unit.word + (count > 1 ? "s" : "");
    }
    return text.empty() ? "less than 1 minute" : text;
}

}  // namespace glimmerfen::mechanics
