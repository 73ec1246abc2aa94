#include "routes/compact_save_body.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_json.h"
#include "storage/save_versions.h"

namespace glimmerfen::service {

namespace {

using json = nlohmann::ordered_json;

// As deep as the general reader lets a body go, the body's own object counted.
constexpr auto MAX_NESTING = static_cast<std::size_t>(MAX_BODY_NESTING);

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_lower_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

int hex_value(char c) {
    return is_digit(c) ? c - '0' : c - 'a' + 10;
}

bool in_range(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The well-formed UTF-8 sequences (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, as the JSON library's own reader checks) by their lead byte: the range the second
// byte must fall in, and the length; every later byte is 0x80 to 0xBF.
struct utf8_form {
    unsigned char lead_low, lead_high, second_low, second_high;
    std::size_t length;
};
constexpr utf8_form UTF8_FORMS[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t offset) -> unsigned char {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
    };
    for (const auto& form : UTF8_FORMS) {
        if (!in_range(byte(0), form.lead_low, form.lead_high)) {
            continue;
        }
        if (!in_range(byte(1), form.second_low, form.second_high)) {
            return 0;
        }
        for (std::size_t offset = 2; offset < form.length; ++offset) {
            if (!in_range(byte(offset), 0x80, 0xBF)) {
                return 0;
            }
        }
        return form.length;
    }
    return 0;
}

// The library prints a control character as \u00XX (lower-case hex) unless it has a short
// escape of its own.
bool is_printed_as_hex(int code) {
    return code < 0x20 && code != '\b' && code != '\t' && code != '\n' && code != '\f' &&
           code != '\r';
}

// A whole number is printed as it was read when it fits the library's integers; beyond them it
// becomes a fraction, and "-0" becomes 0.
bool is_printed_whole(std::string_view digits) {
    if (digits == "-0") {
        return false;
    }
    const char* end = digits.data() + digits.size();
    if (digits.front() == '-') {
        std::int64_t value = 0;
        return std::from_chars(digits.data(), end, value).ec == std::errc();
    }
    std::uint64_t value = 0;
    return std::from_chars(digits.data(), end, value).ec == std::errc();
}

// A fraction is printed in the shortest form that reads back as the same double.
bool is_printed_fraction(std::string_view text) {
    double value = 0;
    auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return false;
    }
    std::array<char, 64> printed{};
    auto* end = nlohmann::detail::to_chars(printed.data(), printed.data() + printed.size(), value);
    return std::string_view(printed.data(), static_cast<std::size_t>(end - printed.data())) == text;
}

// Walks compact JSON, refusing at the first byte that the library would not print there.
class compact_scanner {
  public:
    explicit compact_scanner(std::string_view text) : text_(text) {}

    using field_reader = std::function<bool(std::string_view key, std::size_t depth)>;

    std::size_t place() const { return at_; }
    bool at_end() const { return at_ == text_.size(); }
    char next() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    // Steps over `expected` when it is next.
    bool take(char expected) {
        if (next() != expected) {
            return false;
        }
        ++at_;
        return true;
    }

    // An object whose opening brace is next, at nesting `depth` (1 for the body itself). Each
    // field's key is read here, and `read_field` reads its value from place() on.
    bool object(std::size_t depth, const field_reader& read_field);
    bool value(std::size_t depth);
    // A string that is next; `content` is what stands between its quotes.
    bool string(std::string_view& content);

  private:
    bool array(std::size_t depth);
    bool number();
    // Steps over a run of digits; false when there is none.
    bool digits();
    bool word(std::string_view expected);
    bool escape();
    bool new_key(std::size_t depth, std::string_view key);

    std::string_view text_;
    std::size_t at_ = 0;
    // The keys met so far in the object open at each depth, by hash: a clash, a key twice or
    // not, sends the body the slower way, which is never wrong.
    std::vector<std::vector<std::size_t>> keys_;
};

bool compact_scanner::object(std::size_t depth, const field_reader& read_field) {
    if (next() != '{' || depth > MAX_NESTING) {
        return false;
    }
    ++at_;
    if (keys_.size() < depth) {
        keys_.resize(depth);
    }
    keys_[depth - 1].clear();
    if (take('}')) {
        return true;
    }
    do {
        std::string_view key;
        if (!string(key) || !new_key(depth, key) || !take(':') || !read_field(key, depth + 1)) {
            return false;
        }
    } while (take(','));
    return take('}');
}

bool compact_scanner::new_key(std::size_t depth, std::string_view key) {
    auto& seen = keys_[depth - 1];
    auto hash = std::hash<std::string_view>{}(key);
    for (auto earlier : seen) {
        if (earlier == hash) {
            return false;
        }
    }
    seen.push_back(hash);
    return true;
}

bool compact_scanner::array(std::size_t depth) {
    if (depth > MAX_NESTING) {
        return false;
    }
    ++at_;
    if (take(']')) {
        return true;
    }
    do {
        if (!value(depth + 1)) {
            return false;
        }
    } while (take(','));
    return take(']');
}

bool compact_scanner::value(std::size_t depth) {
    switch (next()) {
        case '{':
            return object(depth,
                          [this](std::string_view, std::size_t inner) { return value(inner); });
        case '[':
            return array(depth);
        case '"': {
            std::string_view content;
            return string(content);
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
    }
}

bool compact_scanner::word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) {
        return false;
    }
    at_ += expected.size();
    return true;
}

bool compact_scanner::string(std::string_view& content) {
    if (next() != '"') {
        return false;
    }
    auto begin = ++at_;
    while (at_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"') {
            content = text_.substr(begin, at_ - begin);
            ++at_;
            return true;
        }
        if (c == '\\') {
            if (!escape()) {
                return false;
            }
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            ++at_;
        } else {
            auto length = utf8_length(text_, at_);
            if (length == 0) {
                return false;
            }
            at_ += length;
        }
    }
    return false;
}

// Only the escapes the library prints: the short ones, and \u00XX for other control characters.
bool compact_scanner::escape() {
    auto kind = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
    switch (kind) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            at_ += 2;
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    auto code = text_.substr(at_ + 2, 4);
    if (code.size() != 4 || code[0] != '0' || code[1] != '0' || !is_lower_hex(code[2]) ||
        !is_lower_hex(code[3]) ||
        !is_printed_as_hex(hex_value(code[2]) * 16 + hex_value(code[3]))) {
        return false;
    }
    at_ += 6;
    return true;
}

bool compact_scanner::number() {
    auto begin = at_;
    take('-');
    if (!take('0')) {
        if (!is_digit(next())) {
            return false;
        }
        digits();
    }
    bool fraction = false;
    if (take('.')) {
        if (!digits()) {
            return false;
        }
        fraction = true;
    }
    if (take('e') || take('E')) {
        if (!take('+')) {
            take('-');
        }
        if (!digits()) {
            return false;
        }
        fraction = true;
    }
    auto text = text_.substr(begin, at_ - begin);
    return fraction ? is_printed_fraction(text) : is_printed_whole(text);
}

bool compact_scanner::digits() {
    auto begin = at_;
    while (is_digit(next())) {
        ++at_;
    }
    return at_ > begin;
}

const char* balance_key(std::string_view key) {
    for (const char* name : {"bubbleCount", "diamonds", "rubies"}) {
        if (key == name) {
            return name;
        }
    }
    return nullptr;
}

// A balance's value, as the general reader would hand it over: text and numbers as they are, and
// an object or array as null, which reads as 0.
json balance_value(std::string_view text) {
    if (text.front() == '{' || text.front() == '[') {
        return nullptr;
    }
    return json::parse(text);
}

}  // namespace

std::optional<save_body> read_compact_save_body(std::string_view body) {
    compact_scanner scan(body);
    save_body read;
    bool has_user_id = false;
    bool has_game_state = false;
    json balances = json::object();
    auto read_record_field = [&](std::string_view key, std::size_t depth) {
        auto begin = scan.place();
        if (!scan.value(depth)) {
            return false;
        }
        if (const char* name = balance_key(key)) {
            balances[name] = balance_value(body.substr(begin, scan.place() - begin));
        }
        return true;
    };
    auto read_body_field = [&](std::string_view key, std::size_t depth) {
        if (key == "userId") {
            std::string_view user_id;
            // An escape would need decoding; addresses have none, and the slower way does it.
            if (!scan.string(user_id) || user_id.find('\\') != std::string_view::npos) {
                return false;
            }
            read.user_id = user_id;
            has_user_id = true;
            return true;
        }
        if (key == "gameState") {
            auto begin = scan.place();
            if (!scan.object(depth, read_record_field)) {
                return false;
            }
            read.game_state = body.substr(begin, scan.place() - begin);
            has_game_state = true;
            return true;
        }
        return scan.value(depth);
    };
    if (!scan.object(1, read_body_field) || !scan.at_end() || !has_user_id || !has_game_state) {
        return std::nullopt;
    }
    read.balances = balances_of(balances);
    return read;
}

}  // namespace glimmerfen::service
