/*
 * Turns the bytes of an exported saved game into a JSON record, or into one sentence saying why
 * they are refused, and writes a record back as text. read_save_file_at loads a bounded amount
 * from disk and hands it to read_save_file, which checks the raw text, parses it, then checks
 * balances and other fields. Each check returns nullopt for a pass, and the first refusal ends the
 * reading. The order matters: the text checks bound what the parser sees, and the field checks
 * look up keys in an object.
 */
#include "online/save_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace glimmerfen {

namespace {

constexpr std::size_t SHOWN_VALUE_CHARACTERS = 40;
// An account's name is at most this long; a longer one is no name the game gave.
constexpr std::size_t USERNAME_CHARACTERS = 64;

// The balances, written as whole numbers or as the decimal text the record keeps them in.
struct BalanceField {
    const char* field;
    const char* meaning;
};
// refusal_of_balances requires each of these. record_balances spells the same keys out again, so a
// renamed key has to change in both places.
constexpr BalanceField BALANCES[] = {
    {"bubbleCount", "bubbles"},
    {"diamonds", "diamonds"},
    {"rubies", "rubies"},
};

// Records the game writes into; another shape would be thrown away on loading.
constexpr const char* MAPS[] = {"upgrades", "pets", "weapons", "library", "palace", "dungeon"};

// Figures the game reads as real numbers, as numbers or decimal text.
constexpr const char* FIGURES[] = {"weeklyBubbles", "boostMultiplier", "boostEndTime",
                                   "bubblesPerSecond"};

std::string quoted(const char* field) {
    return std::string("\"") + field + "\"";
}

// Never cuts a UTF-8 character in half.
std::string first_characters(const std::string& text, std::size_t count) {
    // end is a byte offset while seen counts characters: each round steps over one lead byte, then
    // its continuation bytes (10xxxxxx). With count 1, "éa" is cut at offset 2, behind both bytes
    // of the é.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return end < text.size() ? text.substr(0, end) + "…" : text;
}

std::string shown(const Json& value) {
    // The replace handler writes replacement characters for invalid UTF-8, where the default one
    // would throw while a refusal is being worded.
    return first_characters(value.dump(-1, ' ', false, Json::error_handler_t::replace),
                            SHOWN_VALUE_CHARACTERS);
}

std::string kind_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::string:
            return "text";
        case Json::value_t::boolean:
            return "true or false";
        case Json::value_t::null:
            return "null";
        default:
            return "a number";
    }
}

std::size_t character_count(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Counted outside strings, before parsing: a parser handed ten thousand nested brackets would
// build, copy and free a value that deep, each step recursing once a level.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 32, the 32nd open bracket passes and the 33rd returns at once.
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above skips a stray closing bracket, which would wrap the unsigned
            // count. Whether brackets match is left to the parser.
            --depth;
        }
    }
    return false;
}

// "line 3, column 14" of the character the parser stopped at (its count of characters read).
std::string place_in(std::string_view text, std::size_t characters_read) {
    std::size_t at = std::min(characters_read == 0 ? 0 : characters_read - 1, text.size());
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = (line_start == std::string_view::npos || at == 0) ? 0 : line_start + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1);
}

// Digits alone pass: "007" gives 7, while "", "-5", "+5" and "1.0" give nullopt.
std::optional<std::int64_t> whole_digits(const std::string& text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // From 9223372036854775808 on, from_chars reports an error instead of wrapping.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> balance_of(const Json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and a large one
    // read as int64_t would turn negative. The parser stores whole numbers without a minus sign as
    // unsigned.
    if (value.is_number_unsigned()) {
        auto whole = value.get<std::uint64_t>();
        return whole <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(whole))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        auto whole = value.get<std::int64_t>();
        return whole >= 0 ? std::optional<std::int64_t>(whole) : std::nullopt;
    }
    // A number written with a fraction or exponent, such as 5.0, ends up here and is refused,
    // being no text.
    return value.is_string() ? whole_digits(value.get<std::string>()) : std::nullopt;
}

bool is_figure(const Json& value) {
    double number = -1.0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first character it cannot use, so "1.5x" leaves end short of the
        // text's end.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return false;
        }
    } else {
        return false;
    }
    // from_chars also accepts "inf" and "nan"; they are ruled out here along with negative
    // numbers.
    return std::isfinite(number) && number >= 0.0;
}

// Returns nullopt once parsed is filled. The specific handlers stand before std::exception, their
// base, which would otherwise take their failures.
std::optional<std::string> parse(std::string_view bytes, Json& parsed) {
    try {
        parsed = Json::parse(bytes.begin(), bytes.end());
        return std::nullopt;
    } catch (const Json::parse_error& failure) {
        // The parser counts the end of input as one more character read, so a position past the
        // size means the text broke off early.
        if (failure.byte > bytes.size()) {
            return "The file is not valid JSON: it ends before the saved game does, at " +
                   place_in(bytes, bytes.size() + 1) + ".";
        }
        return "The file is not valid JSON: it goes wrong at " + place_in(bytes, failure.byte) +
               ".";
    } catch (const Json::out_of_range&) {
        return std::string("The file holds a number too large for any saved game.");
    } catch (const std::exception&) {
        return std::string("The file is not valid JSON.");
    }
}

std::optional<std::string> refusal_of_text(std::string_view bytes) {
    if (bytes.size() > SAVE_FILE_LIMIT) {
        return std::string("The file is larger than 1 MiB, far larger than any saved game.");
    }
    // Whitespace alone counts as empty, which reads more plainly than a parse error at the end.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return std::string("The file is empty.");
    }
    if (nests_deeper_than(bytes, SAVE_FILE_NESTING_LIMIT)) {
        return "The file nests lists or objects more than " +
               std::to_string(SAVE_FILE_NESTING_LIMIT) + " deep; a saved game nests a few.";
    }
    return std::nullopt;
}

std::optional<std::string> refusal_of_balances(const Json& record) {
    for (const auto& [field, meaning] : BALANCES) {
        auto found = record.find(field);
        if (found == record.end()) {
            return "The file has no " + quoted(field) + " field, the saved game's " + meaning + ".";
        }
        if (!balance_of(*found)) {
            return quoted(field) +
                   " must be a whole number of 0 or more, as digits; the file has " +
                   shown(*found) + ".";
        }
    }
    return std::nullopt;
}

std::optional<std::string> refusal_of_fields(const Json& record) {
    if (!record.contains("upgrades")) {
        return std::string("The file has no \"upgrades\" field, the saved game's upgrades.");
    }
    for (const char* field : MAPS) {
        auto found = record.find(field);
        // An absent map passes here, but a null one is refused: it is present and no object.
        if (found != record.end() && !found->is_object()) {
            return quoted(field) + " must be an object; the file has " + kind_of(*found) + ".";
        }
    }
    for (const char* field : FIGURES) {
        auto found = record.find(field);
        if (found != record.end() && !is_figure(*found)) {
            return quoted(field) + " must be a number of 0 or more; the file has " + shown(*found) +
                   ".";
        }
    }
    auto name = record.find("username");
    if (name == record.end()) {
        return std::string("The file has no \"username\" field, the saved game's player name.");
    }
    // The type is tested first because get<std::string>() throws on other types. The limit is in
    // characters, so 64 two-byte letters pass, and so does an empty name.
    if (!name->is_string() || character_count(name->get<std::string>()) > USERNAME_CHARACTERS) {
        return "\"username\" must be text of at most " + std::to_string(USERNAME_CHARACTERS) +
               " characters; the file has " + shown(*name) + ".";
    }
    return std::nullopt;
}

SaveFileReading refused(std::string refusal) {
    return {std::nullopt, std::move(refusal)};
}

}  // namespace

SaveFileReading read_save_file(std::string_view bytes) {
    if (auto refusal = refusal_of_text(bytes)) {
        return refused(*refusal);
    }
    Json record;
    if (auto refusal = parse(bytes, record)) {
        return refused(*refusal);
    }
    if (!record.is_object()) {
        return refused("The file holds " + kind_of(record) +
                       ", not a saved game: a saved game is a JSON object.");
    }
    if (auto refusal = refusal_of_balances(record)) {
        return refused(*refusal);
    }
    if (auto refusal = refusal_of_fields(record)) {
        return refused(*refusal);
    }
    // Fields that no check names stay in the record as they were read.
    return {std::move(record), {}};
}

SaveFileReading read_save_file_at(const std::filesystem::path& path) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        return refused("The file cannot be found.");
    }
    // A device or a pipe could be read without end, or block the game.
    if (!std::filesystem::is_regular_file(status)) {
        return refused("That is no file a saved game could be in.");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return refused("The file cannot be opened.");
    }
    // The one byte beyond the limit reveals a file that is too large: 1,048,577 bytes make
    // refusal_of_text refuse it, with the rest left unread.
    std::string bytes(SAVE_FILE_LIMIT + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the usual case here, so
    // badbit alone is taken as a failed read.
    if (file.bad()) {
        return refused("The file cannot be read.");
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return read_save_file(bytes);
}

std::string save_file_text(const Json& record) {
    return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

SaveBalances record_balances(const Json& record) {
    auto read = [&](const char* field) {
        auto found = record.find(field);
        // An absent or unreadable balance counts as 0, so any object gives an answer; the text
        // "12" gives 12.
        return found == record.end() ? 0 : balance_of(*found).value_or(0);
    };
    return {read("bubbleCount"), read("diamonds"), read("rubies")};
}

}  // namespace glimmerfen
