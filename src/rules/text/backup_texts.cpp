#include "rules/text/backup_texts.h"

#include <cmath>
#include <ctime>

#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// The last second of the year 9999: beyond it the date no longer has four digits, and a time
// from a damaged reply must not reach the system's calendar as an overflowing time_t.
constexpr double LAST_SHOWN_SECOND = 253'402'300'799.0;

}  // namespace

std::string backup_time_text(double seconds_since_epoch) {
    if (!std::isfinite(seconds_since_epoch) || seconds_since_epoch <= 0 ||
        seconds_since_epoch > LAST_SHOWN_SECOND) {
        return "Unknown";
    }
    auto instant = static_cast<std::time_t>(std::floor(seconds_since_epoch));
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&instant, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return "Unknown";
    }
    return text;
}

std::string backup_balances_text(std::int64_t bubbles, std::int64_t diamonds, std::int64_t rubies) {
    return format_thousands(bubbles) + " bubbles, " + format_thousands(diamonds) + " diamonds, " +
           format_thousands(rubies) + " rubies";
}

}  // namespace glimmerfen
