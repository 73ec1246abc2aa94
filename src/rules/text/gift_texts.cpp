/*
 * Parses a typed gift amount and turns fields of player and gift records into display text. Absent
 * or unsuitable fields are replaced by defaults along the way, and amounts go through the shared
 * short number format.
 */
#include "rules/text/gift_texts.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    // For " 12 " the first kept index is 1 and the last is 2, so the length is 2.
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int64_t> read_whole_amount(std::string_view text) {
    text = trimmed(text);
    std::size_t digits_from = 0;
    // from_chars accepts a minus but no plus, so the plus is removed while the minus stays and is
    // only skipped for the digit check. "+-5" fails that check.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == '-') {
        digits_from = 1;
    }
    if (text.size() <= digits_from || !is_digit(text[digits_from])) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must also use up the whole text: "12.5" stops at the point and is refused, as is a
    // value out of range.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string player_level_text(const Json& player) {
    auto level = player.find("level");
    if (level == player.end() || level->is_null()) {
        return "1";
    }
    if (level->is_string()) {
        return level->get<std::string>();
    }
    // Keeps the fraction: 2.5 is shown as "2.5", where json_to_int would give 2.
    if (level->is_number_float()) {
        return level->dump();
    }
    return std::to_string(json_to_int(*level, 1));
}

std::string player_bubbles_text(const Json& player) {
    double bubbles = read_number(player, "bubbles", 0.0);
    // NaN fails this comparison as well and shows as "0".
    return bubbles > 0 ? format_number(bubbles) : "0";
}

std::string gift_amount_text(const Json& gift) {
    return format_number(read_number(gift, "amount", 0.0));
}

std::string gift_time_text(const Json& gift) {
    double milliseconds = read_number(gift, "timestamp", 0.0);
    if (milliseconds == 0 || !std::isfinite(milliseconds)) {
        return "Unknown";
    }
    // Floor rounds down for times before 1970 too: -500 milliseconds is second -1, not 0.
    auto seconds = static_cast<std::time_t>(std::floor(milliseconds / 1000.0));
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) {
        return "Unknown";
    }
    return text;
}

}  // namespace glimmerfen
