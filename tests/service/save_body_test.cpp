/*
 * Compares the one-pass reader of save bodies with a full parse of the same text. Each row says
 * whether the reader should take the body; for those it takes, the user id, the printed record and
 * the three balances must equal what parsing yields. The first row's balances are also checked
 * against fixed numbers, so that a mistake shared by both ways would still show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "routes/save_body.h"
#include "storage/save_versions.h"

namespace glimmerfen::testing {
namespace {

using json = nlohmann::ordered_json;
using service::read_save_body;

// Builds arrays inside one another: nested(2) is [[]].
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A body read in one pass must give exactly what parsing it and printing the record gave before:
// readers of stored saves (the game, the versions, gifts, the search) see the same bytes. Bodies
// it leaves aside go the general way.
TEST(SaveBodyTest, ReadsAPlainSaveAsParsingAndPrintingItWouldAndLeavesTheRestAside) {
    struct row {
        std::string what;
        std::string body;
        bool in_one_pass;
    };
    // The balances come with spaces, a plus sign and a fraction, and an inner object repeats
    // bubbleCount with 999, which must not be taken for the record's own. The other members cover
    // number forms, escapes and empty containers whose printed form could differ.
    const std::string rich_record =
        R"({"bubbleCount":" 123456789012 ","diamonds":3.75,"rubies":"+42",)"
        R"("weeklyBubbles":"1.5","bps":1E-7,"big":18446744073709551615,"neg":-9007199254740993,)"
        R"("zero":-0,"tenth":0.10,"exp":1e5,"t":true,"f":false,"n":null,"empty":{},"none":[],)"
        R"("text":"caf\u00e9 \ud83d\ude00 tab\t quote\" slash\/ back\\ bell\u0007 é",)"
        R"("pets":{"a":{"level":4,"hunger":0.25},"b":[1,[2,{"c":"d"}],{}]},)"
        R"("inner":{"bubbleCount":"999"}})";
    // Depth counts the body and the record too: 2 + 254 = 256 levels are read in one pass, 257 are
    // not. In the last row the NUL is added as a character, so the text after it really is part of
    // the body.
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
        // Stops at the first wrong row, since the checks below read the result.
        ASSERT_EQ(read.has_value(), in_one_pass) << what;
        if (!read) {
            continue;
        }
        auto parsed = json::parse(body);
        const auto& record = parsed.at("gameState");
        EXPECT_EQ(read->user_id, parsed.at("userId").get<std::string>()) << what;
        // Printed without spaces and with non-ASCII text left as it is. The ordered json type
        // keeps the keys in the order they were sent, which makes a comparison of bytes possible.
        EXPECT_EQ(read->game_state, record.dump(-1, ' ', false, json::error_handler_t::replace))
            << what;
        auto balances = service::balances_of(record);
        EXPECT_EQ(read->balances.bubbles, balances.bubbles) << what;
        EXPECT_EQ(read->balances.diamonds, balances.diamonds) << what;
        EXPECT_EQ(read->balances.rubies, balances.rubies) << what;
    }
    // Relies on the rich record staying the first row.
    auto rich = read_save_body(rows[0].body);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->balances.bubbles, 123456789012);
    // 3.75 is cut to 3, not rounded to 4.
    EXPECT_EQ(rich->balances.diamonds, 3);
    EXPECT_EQ(rich->balances.rubies, 42);
}

}  // namespace
}  // namespace glimmerfen::testing
