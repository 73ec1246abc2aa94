/*
 * Formats numbers with fixed decimals, thousands separators or a short suffix. The grouped forms
 * first print plain text and then insert commas into it.
 */
#include "rules/text/number_format.h"

#include <cmath>
#include <cstdio>

#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// Inserts separators into the run of digits that starts the text (after a sign).
std::string group_digits(const std::string& text) {
    std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    std::size_t end = start;
    // Stops at the decimal point, so decimals are never grouped; text without leading digits, such
    // as "inf", passes through unchanged.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    std::string grouped = text.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        // `end - i` counts the digits left, this one included: 1234567 gets commas before 2 (six
        // left) and 5 (three left).
        if (i > start && (end - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += text[i];
    }
    grouped += text.substr(end);
    return grouped;
}

}  // namespace

std::string format_fixed(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string format_thousands(std::int64_t value) {
    return group_digits(std::to_string(value));
}

std::string format_grouped(double value, int decimals) {
    return group_digits(format_fixed(value, decimals));
}

std::string format_number(double num) {
    struct Scale {
        double size;
        const char* suffix;
    };
    // Must stay in descending order, since the first size reached wins.
    static constexpr Scale SCALES[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
    for (const auto& scale : SCALES) {
        if (num >= scale.size) {
            return format_fixed(num / scale.size, 1) + scale.suffix;
        }
    }
    // Drops the fraction: 999.9 gives "999".
    return std::to_string(to_whole(num));
}

}  // namespace glimmerfen
