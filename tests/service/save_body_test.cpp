/*
 * Checks two readers of a save body, read_save_body and read_compact_save_body, against the JSON
 * library as reference. Both give an optional holding the user id, the record's text and its
 * balances, or nothing when the body is not theirs to read. The first test runs a table of bodies
 * and, for those taken, compares each part with what json::parse, dump and balances_of give. The
 * second has the library print a body that must be taken unchanged, then tries bodies that each
 * stray from that form. ordered_json keeps keys in the order they came, which the byte comparisons
 * rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "routes/compact_save_body.h"
#include "routes/save_body.h"
#include "storage/save_versions.h"

namespace glimmerfen::testing {
namespace {

using json = nlohmann::ordered_json;
using service::read_save_body;

// Arrays inside one another, so nested(2) is "[[]]". The depth must not be negative: the cast
// would turn it into a huge length and the string constructor would throw.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A body read in one pass must give exactly what parsing it and printing the record gave before:
// readers of stored saves (the game, the versions, gifts, the search) see the same bytes. Bodies
// it leaves aside go the general way.
TEST(SaveBodyTest, ReadsAPlainSaveAsParsingAndPrintingItWouldAndLeavesTheRestAside) {
    // in_one_pass says whether the reader must give a value. False covers malformed bodies as well
    // as well-formed ones such as a repeated key.
    struct row {
        std::string what;
        std::string body;
        bool in_one_pass;
    };
    // Each value tests a conversion. The balances come out as 123456789012 with its spaces
    // dropped, 3.75 cut to 3, and "+42" read as 42, while the bubbleCount under "inner" must not
    // replace the outer one. 18446744073709551615 is the largest unsigned 64-bit number, and
    // -9007199254740993 would lose its last digit if it passed through a double.
    const std::string rich_record =
        R"({"bubbleCount":" 123456789012 ","diamonds":3.75,"rubies":"+42",)"
        R"("weeklyBubbles":"1.5","bps":1E-7,"big":18446744073709551615,"neg":-9007199254740993,)"
        R"("zero":-0,"tenth":0.10,"exp":1e5,"t":true,"f":false,"n":null,"empty":{},"none":[],)"
        R"("text":"caf\u00e9 \ud83d\ude00 tab\t quote\" slash\/ back\\ bell\u0007 é",)"
        R"("pets":{"a":{"level":4,"hunger":0.25},"b":[1,[2,{"c":"d"}],{}]},)"
        R"("inner":{"bubbleCount":"999"}})";
    // The depth limit counts the body and the record too: nested(254) makes 2 + 254 = 256 levels
    // and is taken, nested(255) makes 257 and is not. The rich record must stay the first row,
    // since the checks after the loop read rows[0].
    const std::vector<row> rows = {
        {"a rich record with spaces around",
         R"( { "userId" : "wren@example.com" , "gameState" : )" + rich_record +
             R"( , "extra" : [1, {"a": 2}] } )",
         true},
        {"the record first", R"({"gameState":{"bubbleCount":"5"},"userId":"w@example.com"})", true},
        {"balances of other kinds",
         R"({"userId":"w","gameState":{"bubbleCount":7,"rubies":[1],)"
         R"("diamonds":"x"}})",
         true},
        {"no balances at all", R"({"userId":"w","gameState":{}})", true},
        {"as deep as allowed", R"({"userId":"w","gameState":{"a":)" + nested(254) + "}}", true},
        {"too deep", R"({"userId":"w","gameState":{"a":)" + nested(255) + "}}", false},
        {"a key twice in the record", R"({"userId":"w","gameState":{"a":1,"b":2,"a":3}})", false},
        {"a key twice deep inside", R"({"userId":"w","gameState":{"p":{"x":1,"x":2}}})", false},
        {"userId twice", R"({"userId":"w","gameState":{},"userId":"v"})", false},
        {"a record that is no object", R"({"userId":"w","gameState":[1]})", false},
        {"a userId that is no text", R"({"userId":5,"gameState":{}})", false},
        {"no userId", R"({"gameState":{}})", false},
        {"no record", R"({"userId":"w"})", false},
        {"a body that is no object", R"([{"userId":"w","gameState":{}}])", false},
        {"malformed", R"({"userId":"w","gameState":{"a":1})", false},
        {"a number beyond a double", R"({"userId":"w","gameState":{"a":1e400}})", false},
        {"invalid UTF-8", "{\"userId\":\"w\",\"gameState\":{\"a\":\"\xff\"}}", false},
        {"text after the body", R"({"userId":"w","gameState":{}} x)", false},
        {"text after a NUL byte", std::string(R"({"userId":"w","gameState":{}})") + '\0' + "[[[",
         false},
    };
    for (const auto& [what, body, in_one_pass] : rows) {
        auto read = read_save_body(body);
        ASSERT_EQ(read.has_value(), in_one_pass) << what;
        // Must come before the parse below, which would throw on the malformed rows.
        if (!read) {
            continue;
        }
        auto parsed = json::parse(body);
        const auto& record = parsed.at("gameState");
        EXPECT_EQ(read->user_id, parsed.at("userId").get<std::string>()) << what;
        EXPECT_EQ(read->game_state, record.dump(-1, ' ', false, json::error_handler_t::replace))
            << what;
        auto balances = service::balances_of(record);
        EXPECT_EQ(read->balances.bubbles, balances.bubbles) << what;
        EXPECT_EQ(read->balances.diamonds, balances.diamonds) << what;
        EXPECT_EQ(read->balances.rubies, balances.rubies) << what;
    }
    // The loop compares the balances with balances_of, so a mistake shared by both would pass
    // there; these fixed numbers would catch it.
    auto rich = read_save_body(rows[0].body);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->balances.bubbles, 123456789012);
    EXPECT_EQ(rich->balances.diamonds, 3);
    EXPECT_EQ(rich->balances.rubies, 42);
}

// A body as the game makes it (the JSON library's compact print) is taken as it stands, with
// nothing printed again; one the library would print otherwise anywhere is left to the slower
// way, since keeping it as it came would store other bytes than before.
TEST(SaveBodyTest, AGameMadeBodyIsTakenAsItStandsAndAnyOtherFormIsLeftAside) {
    // The NUL is added as a char because a string literal would end at it. The lowest 64-bit
    // number is written as a subtraction since 9223372036854775808 does not fit a signed 64-bit
    // literal. Here -0.0 is a double and keeps its sign when printed, unlike the integer -0 among
    // the bodies left aside.
    json record = {
        {"bubbleCount", "123456789012"},
        {"diamonds", 3.75},
        {"rubies", 42},
        {"text",
         std::string("café 😀 tab\t quote\" slash/ back\\ bell\x07 nul") + '\0' + " del\x7f"},
        {"big", 18446744073709551615ull},
        {"neg", -9223372036854775807 - 1},
        {"fractions", {0.1, -0.0, 1e-7, 1e300, 1700000000.5, 100000.0, 2.5e-300}},
        {"flags", {true, false, nullptr}},
        {"empty", json::object()},
        {"none", json::array()},
        {"pets", {{"a", {{"level", 4}, {"hunger", 0.25}}}, {"b", {1, {2, {{"c", "d"}}}}}}}};
    const auto printed = record.dump(-1, ' ', false, json::error_handler_t::replace);
    const auto body = json{{"userId", "wren@example.com"}, {"gameState", record}}.dump();
    auto read = service::read_compact_save_body(body);
    ASSERT_TRUE(read) << body;
    EXPECT_EQ(read->user_id, "wren@example.com");
    EXPECT_EQ(read->game_state, printed);
    EXPECT_EQ(read->balances.bubbles, 123456789012);
    EXPECT_EQ(read->balances.diamonds, 3);
    EXPECT_EQ(read->balances.rubies, 42);

    // Puts the text into an otherwise compact body, so that the record alone decides the outcome.
    auto with_record = [](const std::string& text) {
        return R"({"userId":"w","gameState":)" + text + "}";
    };
    struct row {
        std::string what;
        std::string body;
    };
    const std::vector<row> left_aside = {
        {"a space between tokens", with_record(R"({"a": 1})")},
        {"a space after the body", with_record("{}") + " "},
        {"an escaped slash", with_record(R"({"a":"\/"})")},
        {"a letter escaped", with_record(R"({"a":"\u0041"})")},
        {"an escape in upper-case hex", with_record(R"({"a":"\u001F"})")},
        {"a control character escaped the long way", with_record(R"({"a":"\u000a"})")},
        {"a surrogate pair escaped", with_record(R"({"a":"\ud83d\ude00"})")},
        {"minus zero", with_record(R"({"a":-0})")},
        {"an exponent the library would not print", with_record(R"({"a":1e5})")},
        {"a trailing zero", with_record(R"({"a":0.10})")},
        {"a whole number beyond 64 bits", with_record(R"({"a":18446744073709551616})")},
        {"a number beyond a double", with_record(R"({"a":1e400})")},
        {"a key twice", with_record(R"({"a":1,"a":1})")},
        {"an escape in the address", R"({"userId":"w\u0040x","gameState":{}})"},
        {"invalid UTF-8", with_record("{\"a\":\"\xff\"}")},
        {"an overlong UTF-8 form", with_record("{\"a\":\"\xc0\xaf\"}")},
        {"a surrogate in UTF-8", with_record("{\"a\":\"\xed\xa0\x80\"}")},
        {"a raw control character", with_record("{\"a\":\"\t\"}")},
        {"a record that is no object", with_record("[1]")},
        {"too deep", with_record(R"({"a":)" + nested(255) + "}")},
    };
    for (const auto& [what, left] : left_aside) {
        EXPECT_FALSE(service::read_compact_save_body(left)) << what;
    }
}

}  // namespace
}  // namespace glimmerfen::testing
