/*
 * Checks the storing and fetching of a player's save through the running service. It covers a full
 * round trip, replacement, refusal of malformed or oddly sent requests, restricted accounts and
 * records damaged in the database. Most tests send a request and then fetch the save, so that a
 * refusal which changed something anyway would be noticed. Each test has its own data directory
 * and service with one player, who has no save at the start.
 */
#include <gtest/gtest.h>

#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";

// Holds values that are easily changed on the way: the largest signed 64-bit integer, the smallest
// double, numbers written as text, fractions, escaped characters, empty containers and a null.
// Parsing anew on each call gives every caller its own copy.
json typical_save() {
    return json::parse(R"({
        "bubbleCount": "123456789012",
        "rubies": "17",
        "weeklyBubbles": "2500.5",
        "bubblesPerSecond": 1234.125,
        "diamonds": 42,
        "username": "Wren \u00e9\u00e8 \ud83e\udee7",
        "upgrades": {"wand": {"level": 12, "cost": "115"}, "bellows": {"level": 0, "cost": 2000}},
        "pets": {"zephyr": {"level": 3, "hunger": 0.75, "element": "air"},
                 "ash": {"level": 1, "hunger": 1e-7, "element": "fire"}},
        "weapons": {"slime_cannon": {"level": 2}},
        "library": {"spells": [], "events": [{"t": 1700000000.25, "kind": "duel"}], "visits": null},
        "learnedSpells": ["spark", "mist"],
        "enableVisuals": false,
        "boostEndTime": "1700000123.5",
        "huge": 9223372036854775807,
        "tiny": -5e-324
    })");
}

// How the body travels: as it is with its length, compressed, or in chunks without a length given
// beforehand.
enum class framing { whole, gzip, chunked };

// The last two members have defaults, so a row that is wrong just in its body can leave them out.
struct broken_request {
    std::string what;
    std::string body;
    int status;
    framing sent = framing::whole;
    int filler_headers = 0;
};

reply send_broken(httplib::Client& client, const broken_request& row, const std::string& token) {
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    // The names are numbered so that each header is a different one.
    for (int i = 0; i < row.filler_headers; ++i) {
        headers.emplace("X-Filler-" + std::to_string(i), "x");
    }
    // Set on each call because the client is shared and keeps the setting. The last row of the
    // test is not compressed, so the ordinary requests after the loop are not either.
    client.set_compress(row.sent == framing::gzip);
    if (row.sent != framing::chunked) {
        return reply_of(client.Post("/prod/save", headers, row.body, "application/json"));
    }
    // A provider given without a length makes the client send the body in chunks. It writes the
    // whole body at once and then reports the end, without which the client would ask for more.
    return reply_of(client.Post(
        "/prod/save", headers,
        [&row](std::size_t, httplib::DataSink& sink) {
            sink.write(row.body.data(), row.body.size());
            sink.done();
            return true;
        },
        "application/json"));
}

class SavesTest : public ::testing::Test {
  protected:
    reply store(const json& game_state, const std::string& token) {
        return post(client, "/prod/save", {{"userId", WREN}, {"gameState", game_state}}, token);
    }
    reply fetch(const std::string& token) {
        return get(client, with_user("/prod/save", WREN), token);
    }
    // The data directory goes right after the command's name, so args may not be empty.
    int run_operator(const std::vector<std::string>& args) {
        std::vector<std::string> full = args;
        full.insert(full.begin() + 1, {"--data-dir", service.data_dir().string()});
        return run_service_command(full);
    }

    // Declared in the order they depend on one another: directory, service, client, and the token
    // of a player created on the running service.
    temp_dir dir;
    service_process service{dir.path() / "data"};
    httplib::Client client = service.client();
    std::string token = create_player(service, WREN, "Wren");
};

TEST_F(SavesTest, ASaveComesBackExactlyAsStored) {
    auto none = fetch(token);
    // Having no save yet is an ordinary answer with status 200; the caller tells it from a save by
    // success and error.
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.body,
              json({{"success", false}, {"error", "NOT_FOUND"}, {"message", "No save found"}}));

    auto stored = store(typical_save(), token);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, json({{"success", true}}));

    auto fetched = fetch(token);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.content_type, "application/json");
    EXPECT_EQ(fetched.body["success"], true);
    EXPECT_EQ(fetched.body["gameState"], typical_save());
    // The parsed comparison above cannot see how a number was written, so the record is also
    // looked for in the raw text.
    EXPECT_NE(fetched.text.find("\"gameState\":" + typical_save().dump()), std::string::npos)
        << "keys keep their order and numbers their form: " << fetched.text;
}

TEST_F(SavesTest, ALaterSaveReplacesTheWholeRecord) {
    store(typical_save(), token);
    json smaller{{"bubbleCount", "5"}, {"upgrades", json::object()}};
    store(smaller, token);
    // Nothing of the first save remains: the empty upgrades are not filled from the old ones, and
    // rubies and pets are gone.
    EXPECT_EQ(fetch(token).body["gameState"], smaller);
}

TEST_F(SavesTest, AGameStateThatIsNotAnObjectIsRefused) {
    // A record as text, as an array and missing, and then a good record without a player.
    for (const auto& body : {json{{"userId", WREN}, {"gameState", "text"}},
                             json{{"userId", WREN}, {"gameState", json::array({1, 2})}},
                             json{{"userId", WREN}}, json{{"gameState", json::object()}}}) {
        auto answer = post(client, "/prod/save", body, token);
        EXPECT_EQ(answer.status, 400) << body.dump();
        EXPECT_EQ(answer.body["success"], false);
    }
    EXPECT_EQ(get(client, "/prod/save", token).status, 400) << "GET without userId";
    EXPECT_EQ(fetch(token).body["error"], "NOT_FOUND");
}

TEST_F(SavesTest, BrokenRequestsAreRefusedAndTheServiceGoesOn) {
    // The nesting is closed properly, so depth is the one thing wrong with it: 100,000 arrays
    // inside one another, which a parser without a limit might follow until its stack runs out.
    const std::string deep_nesting = "{\"userId\":\"" + WREN +
                                     "\",\"gameState\":{\"a\":" + std::string(100000, '[') +
                                     std::string(100000, ']') + "}}";
    // Each of these would be stored if the service inflated or collected it.
    const std::string valid_save =
        json{{"userId", WREN}, {"gameState", {{"bubbleCount", "7"}}}}.dump();
    // The last four rows are refused for how they are sent or for their size, each with its own
    // status; those before them for their content, with 400.
    for (const auto& row : std::vector<broken_request>{
             {"truncated", "{\"userId\": \"wren@example.com\", \"gameState\": {", 400},
             {"empty", "", 400},
             {"null", "null", 400},
             {"not UTF-8", "\xff\xfe{}", 400},
             {"broken UTF-8 in a string", "{\"userId\": \"\xc3\x28\"}", 400},
             {"nested too deeply", deep_nesting, 400},
             {"a number beyond a double",
              R"({"userId": "wren@example.com", "gameState": {"bubbleCount": 1e400}})", 400},
             {"compressed", valid_save, 415, framing::gzip},
             {"chunked", valid_save, 411, framing::chunked},
             {"too large", std::string(9 * 1024 * 1024, ' '), 413},
             {"five thousand headers", valid_save, 431, framing::whole, 5000},
         }) {
        auto answer = send_broken(client, row, token);
        EXPECT_EQ(answer.status, row.status) << row.what;
        // Even a request refused for its framing, size or headers gets the JSON form of error that
        // the game reads.
        EXPECT_EQ(answer.content_type, "application/json") << row.what;
        EXPECT_EQ(answer.body["success"], false) << row.what;
        EXPECT_TRUE(answer.body["error"].is_string()) << row.what;
    }
    EXPECT_EQ(get(client, "/prod/nothing-here").status, 404);
    // The compressed, chunked and many-header rows carry a good save, so a stored one would show
    // up here.
    EXPECT_EQ(fetch(token).body["error"], "NOT_FOUND") << "no refused body was stored";

    EXPECT_EQ(store(typical_save(), token).status, 200) << "still answering";
    EXPECT_EQ(fetch(token).body["gameState"], typical_save());
}

TEST_F(SavesTest, RestrictedAccountsAreToldWhyAndCannotSave) {
    store(typical_save(), token);
    ASSERT_EQ(run_operator({"restrict", "--email", " WREN@example.com", "--status", "blocked",
                            "--message", "Chargeback under review"}),
              0);
    // The player does have a save, but the restriction is answered in its place.
    EXPECT_EQ(fetch(token).body, json({{"success", false},
                                       {"error", "ACCOUNT_BLOCKED"},
                                       {"message", "Chargeback under review"}}));
    auto refused = store(json{{"bubbleCount", "1"}}, token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"], "ACCOUNT_BLOCKED");

    // A second restriction replaces the first together with its message; otherwise the old text
    // would still be shown.
    ASSERT_EQ(run_operator({"restrict", "--email", WREN, "--status", "banned"}), 0);
    EXPECT_EQ(fetch(token).body, json({{"success", false}, {"error", "ACCOUNT_BANNED"}}))
        << "no message key when the operator gave none";
    // The ban also covers posting a score, not just the save.
    auto score =
        post(client, "/prod/leaderboard",
             {{"userId", WREN}, {"bubbles", 5}, {"username", "Wren"}, {"timestamp", 1}}, token);
    EXPECT_EQ(score.status, 403);
    EXPECT_EQ(score.body, json({{"success", false}, {"error", "ACCOUNT_BANNED"}}));

    ASSERT_EQ(run_operator({"unrestrict", "--email", WREN}), 0);
    EXPECT_EQ(fetch(token).body["gameState"], typical_save()) << "the refused save changed nothing";

    // Status 1 is for a player who does not exist, 2 for a status the command does not know.
    EXPECT_EQ(run_operator({"restrict", "--email", "nobody@example.com", "--status", "banned"}), 1);
    EXPECT_EQ(run_operator({"restrict", "--email", WREN, "--status", "exiled"}), 2);
}

// What a damaged database might hand back in place of a save the service once wrote.
TEST_F(SavesTest, ASaveThatIsNoLongerJsonIsNeverSent) {
    store(typical_save(), token);
    // The first two are not JSON at all. The last two are, but are not objects, so a check that
    // the text parses would not be enough.
    for (const std::string& stored : {std::string(R"({"bubbleCount": "12)"), std::string(""),
                                      std::string("[1, 2]"), std::string("null")}) {
        // The update has no condition, which is fine with one save in the table. The service keeps
        // running meanwhile, so its answer has to come from the database and not from a copy in
        // memory.
        execute_sql(service.data_dir(), "UPDATE saves SET game_state = " + sql_quoted(stored));
        auto answer = fetch(token);
        EXPECT_EQ(answer.status, 500) << stored;
        EXPECT_EQ(answer.body["success"], false) << stored;
        EXPECT_EQ(answer.body["error"], "SAVE_DAMAGED") << stored;
    }
}

}  // namespace
}  // namespace glimmerfen::testing
