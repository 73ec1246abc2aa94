/*
 * Converts between the balance fields of a JSON save record and 64-bit integers. Reading maps a
 * gift type to its field through field_of, then parses text strictly or clamps a number, so a
 * missing or unusable value becomes 0 rather than an error. Writing uses the same mapping and puts
 * back text or a number, depending on the type. Nothing here keeps state.
 */
#include "storage/save_balances.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace glimmerfen::service {

namespace {

constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();

std::int64_t whole_from_text(const std::string& text) {
    auto begin = text.data();
    auto end = text.data() + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) {
        ++begin;
    }
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) {
        --end;
    }
    // from_chars accepts a leading minus but not a plus, so the plus is skipped here.
    if (begin < end && *begin == '+') {
        ++begin;
    }
    std::int64_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // The whole text must be one integer: "12.5" stops at the point and gives 0. Text beyond 64
    // bits also gives 0, whereas a JSON number is clamped.
    if (error != std::errc() || stop != end) {
        return 0;
    }
    return value;
}

// Saturates instead of overflowing, as the game's own conversion does.
std::int64_t whole_from_number(const save_balances::json& value) {
    // This test comes first because is_number_integer is also true for unsigned values, and those
    // above LARGEST must be clamped.
    if (value.is_number_unsigned()) {
        auto unsigned_value = value.get<std::uint64_t>();
        return unsigned_value > static_cast<std::uint64_t>(LARGEST)
                   ? LARGEST
                   : static_cast<std::int64_t>(unsigned_value);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    double real = value.get<double>();
    if (std::isnan(real)) {
        return 0;
    }
    // The bound is 2^63, which a double holds exactly; LARGEST itself would round up to it.
    // Casting a double outside the range is undefined, so both ends are handled before the cast,
    // which drops the fraction: 2.9 becomes 2.
    if (real >= 9223372036854775808.0) {
        return LARGEST;
    }
    if (real <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(real);
}

}  // namespace

save_balances::json save_balances::minimal_record(const std::string& username) {
    return json{{"bubbleCount", "0"},
                {"diamonds", 0},
                {"rubies", "0"},
                {"upgrades", json::object()},
                {"username", username}};
}

const char* save_balances::field_of(const std::string& gift_type) {
    if (gift_type == "bubbles") {
        return "bubbleCount";
    }
    if (gift_type == "diamonds") {
        return "diamonds";
    }
    if (gift_type == "rubies") {
        return "rubies";
    }
    return nullptr;
}

std::int64_t save_balances::read(const json& record, const std::string& gift_type) {
    const char* field = field_of(gift_type);
    auto found = field ? record.find(field) : record.end();
    if (found == record.end()) {
        return 0;
    }
    std::int64_t value = 0;
    if (found->is_string()) {
        value = whole_from_text(found->get<std::string>());
    } else if (found->is_number()) {
        value = whole_from_number(*found);
    }
    return value;
}

// Needs a gift type that field_of knows, as the field is not checked here.
void save_balances::write(json& record, const std::string& gift_type, std::int64_t balance) {
    const char* field = field_of(gift_type);
    if (gift_type == "diamonds") {
        record[field] = balance;
    } else {
        record[field] = std::to_string(balance);
    }
}

std::optional<std::int64_t> save_balances::checked_add(std::int64_t balance, std::int64_t amount) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(balance, amount, &sum)) {
        return std::nullopt;
    }
    return sum;
}

}  // namespace glimmerfen::service
