/*
 * Exercises gifts and player search over HTTP against a service process on a temporary directory.
 * A gift takes its amount from the sender's save when sent, waits in the recipient's list, and is
 * added to the recipient's save when accepted; its timestamp is the key that links those steps.
 * The tests follow the balances along that path through refusals, wrong owners, parallel requests,
 * overflow and a restart. Wren is the default sender and Rook the default recipient, so the
 * helpers fall back to their tokens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";
const std::string ROOK = "rook@example.com";

// Amounts come in two forms, text for bubbles and rubies and a number for diamonds, and a debit
// has to keep each form. The other fields are there to show that a debit leaves them alone.
json wren_save() {
    return json{{"bubbleCount", "5000"},
                {"rubies", "7"},
                {"diamonds", 40},
                {"upgrades", {{"wand", {{"level", 2}, {"cost", "115"}}}}},
                {"username", "Wren"},
                {"combatLevel", 4},
                {"pets", {{"ash", {{"level", 1}}}}}};
}

class GiftsTest : public ::testing::Test {
  protected:
    reply store(const std::string& email, const json& record, const std::string& token) {
        return post(*client, "/prod/save", {{"userId", email}, {"gameState", record}}, token);
    }
    json saved(const std::string& email, const std::string& token) {
        return get(*client, with_user("/prod/save", email), token).body["gameState"];
    }
    // An empty token stands for Wren's, because a default argument cannot name a member. A request
    // without a token therefore has to go through post() directly.
    reply send(const std::string& to, const std::string& type, const json& amount,
               const std::string& from = WREN, const std::string& token = "") {
        return post(
            *client, "/prod/gifts",
            {{"fromUserId", from}, {"toUserId", to}, {"giftType", type}, {"amount", amount}},
            token.empty() ? wren : token);
    }
    reply list(const std::string& email, const std::string& token) {
        return get(*client, with_user("/prod/gifts", email), token);
    }
    // As in send(), an empty token is replaced, here by Rook's.
    reply accept(const json& timestamp, const std::string& email = ROOK,
                 const std::string& token = "") {
        return post(*client, "/prod/gifts/accept", {{"userId", email}, {"timestamp", timestamp}},
                    token.empty() ? rook : token);
    }
    // The query goes into the URL as it is, so callers must percent-encode it.
    reply search(const std::string& query, const std::string& token) {
        return get(*client, "/prod/search?query=" + query, token);
    }
    // Writes to the database behind the service's back, for rows that would be slow to create
    // through the API.
    void execute_sql(const std::string& sql) { testing::execute_sql(service->data_dir(), sql); }
    // Starts a new process on the same data directory after a clean exit. The client is rebuilt
    // from the new process, but the tokens are kept, so sessions have to survive the restart too.
    void restart() {
        ASSERT_EQ(service->stop(), 0);
        service = std::make_unique<service_process>(dir.path() / "data");
        client = std::make_unique<httplib::Client>(service->client());
    }

    // Declaration order is construction order: directory, process, client, then the tokens that
    // need a running service.
    temp_dir dir;
    std::unique_ptr<service_process> service =
        std::make_unique<service_process>(dir.path() / "data");
    std::unique_ptr<httplib::Client> client = std::make_unique<httplib::Client>(service->client());
    std::string wren = create_player(*service, WREN, "Wren");
    std::string rook = create_player(*service, ROOK, "Rook");
};

TEST_F(GiftsTest, ASentGiftIsDebitedAtOnceAndCreditedOnceWhenAccepted) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    for (const auto& [type, amount] : std::vector<std::pair<std::string, int>>{
             {"bubbles", 1000}, {"diamonds", 15}, {"rubies", 7}}) {
        // The padded, capitalised address must still reach Rook's account.
        auto sent = send(" Rook@Example.com ", type, amount);
        EXPECT_EQ(sent.status, 200) << type << sent.text;
        EXPECT_EQ(sent.body["success"], true);
    }
    // 5000 - 1000 = 4000 bubbles, 7 - 7 = 0 rubies and 40 - 15 = 25 diamonds. Spending the exact
    // balance is allowed and leaves "0" rather than removing the field.
    json debited = wren_save();
    debited["bubbleCount"] = "4000";
    debited["rubies"] = "0";
    debited["diamonds"] = 25;
    EXPECT_EQ(saved(WREN, wren).dump(), debited.dump())
        << "the record's own forms and key order, everything else untouched";

    auto pending = list(ROOK, rook);
    ASSERT_EQ(pending.status, 200) << pending.text;
    ASSERT_EQ(pending.body["gifts"].size(), 3u);
    // Gifts are listed in the order they were sent, so the bubbles come first. The reference
    // points into pending, which must stay alive until the repeated accept below.
    const auto& first = pending.body["gifts"][0];
    EXPECT_EQ(first["from"], WREN);
    EXPECT_EQ(first["giftType"], "bubbles");
    EXPECT_EQ(first["amount"], 1000);
    EXPECT_TRUE(first["timestamp"].is_number_integer());
    EXPECT_EQ(list(WREN, wren).body["gifts"], json::array()) << "the sender has none";

    // The timestamp alone picks out the gift among those waiting for this recipient.
    for (const auto& gift : pending.body["gifts"]) {
        EXPECT_EQ(accept(gift["timestamp"]).status, 200);
    }
    EXPECT_EQ(saved(ROOK, rook).dump(), json({{"bubbleCount", "1000"},
                                              {"diamonds", 15},
                                              {"rubies", "7"},
                                              {"upgrades", json::object()},
                                              {"username", "Rook"}})
                                            .dump())
        << "a player who never saved gets a minimal save holding the gifts";
    EXPECT_EQ(list(ROOK, rook).body["gifts"], json::array());

    // An accepted gift is gone from the list, so a repeat finds nothing and answers 404.
    auto again = accept(first["timestamp"]);
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body["success"], false);
    EXPECT_TRUE(again.body["error"].is_string());
    EXPECT_EQ(saved(ROOK, rook)["bubbleCount"], "1000") << "never paid twice";
}

TEST_F(GiftsTest, RefusedGiftsDebitNothing) {
    create_player(*service, "stone@example.com", "Stone");
    // Stone starts as a usable account and is blocked by the command line tool while the service
    // runs, so the service has to notice the change without a restart.
    ASSERT_EQ(run_service_command({"restrict", "--data-dir", service->data_dir().string(),
                                   "--email", "stone@example.com", "--status", "blocked"}),
              0);
    // Fern registers but never verifies the address, which must look the same to a sender as an
    // unknown account.
    ASSERT_EQ(
        post(*client, "/prod/auth/register",
             {{"email", "fern@example.com"}, {"password", GOOD_PASSWORD}, {"username", "Fern"}})
            .status,
        200);
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    struct refused {
        std::string what;
        std::string to;
        std::string type;
        json amount;
        int status;
    };
    // The balance rows ask for one more than is held: 5001 of 5000 bubbles and 8 of 7 rubies. 1e19
    // lies above 9223372036854775807, the largest signed 64-bit value, and must be refused rather
    // than wrapped.
    for (const auto& row : std::vector<refused>{
             {"unknown recipient", "nobody@example.com", "bubbles", 10, 404},
             {"unverified recipient", "fern@example.com", "bubbles", 10, 404},
             {"restricted recipient", "stone@example.com", "bubbles", 10, 403},
             {"more than the balance", ROOK, "bubbles", 5001, 400},
             {"more rubies than held", ROOK, "rubies", 8, 400},
             {"zero", ROOK, "bubbles", 0, 400},
             {"negative", ROOK, "diamonds", -5, 400},
             {"a fraction", ROOK, "bubbles", 1.5, 400},
             {"text", ROOK, "bubbles", "10", 400},
             {"beyond 64 bits", ROOK, "bubbles", 1e19, 400},
             {"unknown kind", ROOK, "pets", 1, 400},
         }) {
        auto answer = send(row.to, row.type, row.amount);
        EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.text;
        EXPECT_EQ(answer.body["success"], false) << row.what;
        EXPECT_TRUE(answer.body["error"].is_string()) << row.what;
    }
    EXPECT_EQ(send(ROOK, "bubbles", 5001).body["error"],
              "You have 5000 bubbles, not enough to send 5001.");
    // Compared after the whole table, so a debit by one of the refused rows would show up here.
    EXPECT_EQ(saved(WREN, wren), wren_save());
    EXPECT_EQ(list(ROOK, rook).body["gifts"], json::array());

    // Rook has never saved. The refusal must not create an empty save as a side effect, which the
    // NOT_FOUND below confirms.
    auto from_nothing = send(WREN, "bubbles", 1, ROOK, rook);
    EXPECT_EQ(from_nothing.status, 400) << "a player without a save holds nothing";
    EXPECT_EQ(get(*client, with_user("/prod/save", ROOK), rook).body["error"], "NOT_FOUND");
}

TEST_F(GiftsTest, OnlyTheOwnerListsSendsAndAcceptsTheirGifts) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    auto timestamp = send(ROOK, "bubbles", 100).body["timestamp"];
    ASSERT_TRUE(timestamp.is_number_integer());

    EXPECT_EQ(list(ROOK, wren).status, 403);
    EXPECT_EQ(accept(timestamp, ROOK, wren).status, 403);
    // Wren's token matches Wren's account, so the ownership check passes; the lookup then searches
    // Wren's own gifts and finds none with this timestamp.
    EXPECT_EQ(accept(timestamp, WREN, wren).status, 404) << "the gift is not Wren's to take";
    EXPECT_EQ(send(ROOK, "bubbles", 1, WREN, rook).status, 403) << "Rook cannot spend Wren's";
    for (const auto& token : std::vector<std::string>{"", "not-a-token"}) {
        EXPECT_EQ(list(ROOK, token).status, 401);
        // An empty token would make accept() use Rook's valid one, so a blank is sent in its
        // place.
        EXPECT_EQ(accept(timestamp, ROOK, token.empty() ? " " : token).status, 401);
        EXPECT_EQ(search("wren", token).status, 401);
    }
    // Posted directly because send() would replace the empty token with Wren's.
    EXPECT_EQ(
        post(*client, "/prod/gifts",
             {{"fromUserId", WREN}, {"toUserId", ROOK}, {"giftType", "bubbles"}, {"amount", 1}})
            .status,
        401);
    // 5000 - 100 = 4900, so the refused sends of 1 took nothing. The gift must also still be
    // waiting, since the last step accepts it.
    EXPECT_EQ(saved(WREN, wren)["bubbleCount"], "4900");
    EXPECT_EQ(list(ROOK, rook).body["gifts"].size(), 1u);
    EXPECT_EQ(accept(timestamp).status, 200);
}

TEST_F(GiftsTest, EightConcurrentAcceptsOfOneGiftPayItOnce) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    // Starting from 10 shows that the gift is added to an existing balance: one payment gives
    // 1010, two would give 2010.
    ASSERT_EQ(store(ROOK, {{"bubbleCount", "10"}}, rook).status, 200);
    auto timestamp = send(ROOK, "bubbles", 1000).body["timestamp"];
    std::atomic<int> accepted = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Each thread has its own client, so the requests can overlap instead of sharing one
            // connection.
            httplib::Client own = service->client();
            auto answer =
                post(own, "/prod/gifts/accept", {{"userId", ROOK}, {"timestamp", timestamp}}, rook);
            (answer.status == 200 ? accepted : refused)++;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(accepted, 1);
    // 1 accepted and 7 refused account for the 8 threads, so no request went unanswered without
    // being counted.
    EXPECT_EQ(refused, 7);
    EXPECT_EQ(saved(ROOK, rook)["bubbleCount"], "1010");
}

TEST_F(GiftsTest, ConcurrentSendsNeverSpendMoreThanTheBalance) {
    // Three sends use 900 of the 1000 and leave 100; a fourth would need 1200. If the balance
    // check and the debit were separate steps, parallel sends could both pass on the same bubbles.
    ASSERT_EQ(store(WREN, {{"bubbleCount", "1000"}}, wren).status, 200);
    std::atomic<int> sent = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            httplib::Client own = service->client();
            auto answer = post(own, "/prod/gifts",
                               {{"fromUserId", WREN},
                                {"toUserId", ROOK},
                                {"giftType", "bubbles"},
                                {"amount", 300}},
                               wren);
            if (answer.status == 200) {
                ++sent;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sent, 3) << "three of 300 fit in 1000";
    EXPECT_EQ(saved(WREN, wren)["bubbleCount"], "100");
    // One waiting gift for each successful send: a refused send must not leave a gift behind.
    EXPECT_EQ(list(ROOK, rook).body["gifts"].size(), 3u);
}

// Accepting goes by timestamp, so two gifts to one recipient with the same time could not be told
// apart. Sending in a tight loop makes clock ties likely.
TEST_F(GiftsTest, GiftsSentInATightLoopHaveDistinctTimes) {
    ASSERT_EQ(store(WREN, {{"bubbleCount", "1000"}}, wren).status, 200);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(send(ROOK, "bubbles", 1).status, 200);
    }
    // A set drops duplicates, so a size of 40 means that no two gifts share a time.
    std::set<std::int64_t> times;
    auto pending = list(ROOK, rook);
    for (const auto& gift : pending.body["gifts"]) {
        times.insert(gift["timestamp"].get<std::int64_t>());
    }
    EXPECT_EQ(times.size(), 40u);
    for (const auto time : times) {
        EXPECT_EQ(accept(time).status, 200);
    }
    // 40 gifts of 1 were each paid once under their own timestamp.
    EXPECT_EQ(saved(ROOK, rook)["bubbleCount"], "40");
}

TEST_F(GiftsTest, AnAcceptThatWouldOverflowChangesNothing) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    // Adding 1000 to 9223372036854775000 passes the signed 64-bit limit of 9223372036854775807 by
    // 193. The diamonds already sit at the limit, so one more overflows. Together they cover both
    // the text and the number form.
    const json full{{"bubbleCount", "9223372036854775000"}, {"diamonds", 9223372036854775807}};
    ASSERT_EQ(store(ROOK, full, rook).status, 200);
    auto bubbles = send(ROOK, "bubbles", 1000).body["timestamp"];
    auto diamonds = send(ROOK, "diamonds", 1).body["timestamp"];
    for (const auto& timestamp : {bubbles, diamonds}) {
        auto answer = accept(timestamp);
        EXPECT_EQ(answer.status, 409) << answer.text;
        EXPECT_TRUE(answer.body["error"].is_string());
    }
    EXPECT_EQ(saved(ROOK, rook), full);
    EXPECT_EQ(list(ROOK, rook).body["gifts"].size(), 2u) << "both gifts are still waiting";
    // Room in the balance is enough to make the refused gift acceptable: 5 + 1000 = 1005.
    ASSERT_EQ(store(ROOK, {{"bubbleCount", "5"}}, rook).status, 200);
    EXPECT_EQ(accept(bubbles).status, 200);
    EXPECT_EQ(saved(ROOK, rook)["bubbleCount"], "1005");
}

TEST_F(GiftsTest, AGiftSurvivesARestart) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    auto timestamp = send(ROOK, "rubies", 5).body["timestamp"];
    // Both the debit and the waiting gift must be on disk by now, and the timestamp must stay the
    // same for the accept to find it.
    restart();
    auto pending = list(ROOK, rook);
    ASSERT_EQ(pending.body["gifts"].size(), 1u) << pending.text;
    EXPECT_EQ(pending.body["gifts"][0]["timestamp"], timestamp);
    // 7 - 5 = 2: the restart neither lost the debit nor applied it again.
    EXPECT_EQ(saved(WREN, wren)["rubies"], "2");
    EXPECT_EQ(accept(timestamp).status, 200);
    EXPECT_EQ(saved(ROOK, rook)["rubies"], "5");
}

TEST_F(GiftsTest, SearchFindsVerifiedPlayersByNameOrAddress) {
    ASSERT_EQ(store(WREN, wren_save(), wren).status, 200);
    // Wrenna would match "wren" by name and by address, but is registered without being verified.
    ASSERT_EQ(
        post(*client, "/prod/auth/register",
             {{"email", "wrenna@example.com"}, {"password", GOOD_PASSWORD}, {"username", "Wrenna"}})
            .status,
        200);
    auto found = search("%20WREN%20", rook);
    ASSERT_EQ(found.status, 200) << found.text;
    // The level comes from combatLevel in the save, and the bubbles are a number here although the
    // save holds them as text.
    EXPECT_EQ(found.body["players"],
              json::parse(R"([{"username": "Wren", "userId": "wren@example.com", "level": 4,
                               "bubbles": 5000}])"))
        << "trimmed, case-insensitive, unverified accounts left out, four fields only";
    // %40 is an encoded @, so this query can match the address but not the username.
    EXPECT_EQ(search("rook%40exam", wren).body["players"][0]["userId"], ROOK);
    EXPECT_EQ(search("rook%40exam", wren).body["players"][0]["level"], 1) << "no save yet";

    // "%20w%20" is three characters long before trimming and one after, so the minimum applies to
    // the trimmed text.
    for (const auto& query : {"w", "%20w%20", ""}) {
        auto refused = search(query, rook);
        EXPECT_EQ(refused.status, 400) << query;
        EXPECT_EQ(refused.body["error"], "Search query must be at least 2 characters");
    }
    // A query parameter that is absent altogether is refused like an empty one.
    EXPECT_EQ(get(*client, "/prod/search", rook).status, 400);

    std::string accounts;
    // 60 verified accounts named a_b0 to a_b59 exceed the limit of 50. The extra account axb
    // contains no underscore, so it could match "a_" only if the underscore stood for any
    // character.
    for (int i = 0; i < 60; ++i) {
        accounts +=
            "INSERT INTO accounts (email, username, password_hash, verified, created_at) "
            "VALUES ('p" +
            std::to_string(i) + "@example.org', 'a_b" + std::to_string(i) + "', '', 1, 0);";
    }
    accounts +=
        "INSERT INTO accounts (email, username, password_hash, verified, created_at) "
        "VALUES ('q@example.org', 'axb', '', 1, 0);";
    execute_sql(accounts);
    auto wildcard = search("a_", rook);
    EXPECT_EQ(wildcard.body["players"].size(), 50u) << "at most 50, and _ is no wildcard";
    for (const auto& player : wildcard.body["players"]) {
        EXPECT_NE(player["username"], "axb");
    }
    // Decodes to two percent signs, long enough to pass the length check and reach the actual
    // search.
    EXPECT_EQ(search("%25%25", rook).body["players"], json::array()) << "% is no wildcard";
}

}  // namespace
}  // namespace glimmerfen::testing
