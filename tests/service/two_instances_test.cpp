// Two services on one PostgreSQL database and one Redis, as behind a load balancer: whichever
// instance a call reaches, the player sees the same accounts, saves, gifts and ranks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "postgres_server.h"
#include "redis_server.h"
#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";
const std::string ROOK = "rook@example.com";

// The process id keeps test processes on one server apart and the counter keeps the tests within a
// process apart: process 4242 gets two_instances_4242_1, then two_instances_4242_2.
std::string new_database_name() {
    static int made = 0;
    return "two_instances_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
}

// Each test gets a new database and two services on it, each with a data folder of its own, so
// what one service learns of the other's work has to come through PostgreSQL or Redis. Members are
// initialised in declaration order, so the database name and the folder exist before the
// constructor body uses them.
class TwoInstancesTest : public ::testing::Test {
  protected:
    TwoInstancesTest() {
        test_postgres().create_database(database);
        // The Redis server is shared between tests, and scores left there by an earlier one would
        // count in positions and totalPlayers. It is emptied before either service starts.
        shared_redis().command({"FLUSHALL"});
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<service_process>(
                dir.path() / ("data" + std::to_string(i)),
                std::vector<std::string>{"--database", test_postgres().url(database),
                                         "--leaderboard", shared_redis().url()}));
        }
    }

    ~TwoInstancesTest() override {
        // The services go before their database, because PostgreSQL does not drop a database that
        // still has open connections unless it is forced to.
        instances.clear();
        test_postgres().drop_database(database);
    }

    service_process& one() { return *instances[0]; }
    service_process& other() { return *instances[1]; }

    // Makes a new client for each call, as fetch does, so a test can switch between instances
    // freely and no connection is carried from one call to the next.
    static reply store(service_process& instance, const std::string& email, const json& record,
                       const std::string& token) {
        auto client = instance.client();
        return post(client, "/prod/save", {{"userId", email}, {"gameState", record}}, token);
    }

    static reply fetch(service_process& instance, const std::string& email,
                       const std::string& token) {
        auto client = instance.client();
        return get(client, with_user("/prod/save", email), token);
    }

    std::string database = new_database_name();
    temp_dir dir;
    std::vector<std::unique_ptr<service_process>> instances;
};

TEST_F(TwoInstancesTest, APlayerRegisteredThroughOneLogsInAndIsFoundThroughTheOther) {
    auto first_token = create_player(one(), WREN, "Wren");
    auto second_token = login(other(), WREN);
    EXPECT_NE(second_token, first_token);

    auto client = other().client();
    auto found = get(client, "/prod/search?query=wren", first_token);
    ASSERT_EQ(found.status, 200) << "a session of one instance is good at the other";
    ASSERT_EQ(found.body["players"].size(), 1u);
    EXPECT_EQ(found.body["players"][0]["userId"], WREN);

    // The session began at the first instance and is ended at the second. The first must then
    // answer 401 for the same token, whatever it remembers of it. The logout's own status is only
    // printed if that check fails.
    auto out = post(client, "/prod/auth/logout", json::object(), first_token);
    auto client_of_one = one().client();
    EXPECT_EQ(get(client_of_one, "/prod/search?query=wren", first_token).status, 401)
        << "a logout at one instance ends the session at both: " << out.status;
}

// Each instance answers sessions from memory; what ends a session or restricts a player through
// one instance, or by an operator command, reaches the other before its next answer.
TEST_F(TwoInstancesTest, SessionsEndedOrRestrictedThroughOneAreRefusedByTheOtherAtOnce) {
    // One way to change a player's standing: act does it, given the token under test, and status
    // is what the other instance must answer to that token right afterwards.
    struct row {
        const char* what;
        std::function<void(const std::string& token)> act;
        int status;
    };
    // Puts the shared options behind the command's name, so {"restrict", "--status", "banned"}
    // becomes restrict --database URL --email WREN --status banned. An ASSERT inside a lambda
    // leaves only the lambda, so after a failed command the row's last check still runs.
    auto operator_command = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1,
                    {"--database", test_postgres().url(database), "--email", WREN});
        ASSERT_EQ(run_service_command(args), 0);
    };
    // The rows run in this order and build on each other: the last one lifts the restriction that
    // the row before it put in place.
    const std::vector<row> rows{
        {"logout",
         [&](const std::string& token) {
             auto client = one().client();
             ASSERT_EQ(post(client, "/prod/auth/logout", json::object(), token).status, 200);
         },
         401},
        {"trimmed by ten logins",
         [&](const std::string&) {
             // The token under test is older than these ten logins, so it is the one expected to
             // be pushed out by them.
             for (int i = 0; i < 10; ++i) {
                 login(one(), WREN);
             }
         },
         401},
        {"restricted",
         [&](const std::string&) {
             operator_command({"restrict", "--status", "banned"});
         },
         403},
        {"restriction lifted", [&](const std::string&) { operator_command({"unrestrict"}); }, 200},
    };
    auto first = create_player(one(), WREN, "Wren");
    auto client = one().client();
    // Gives the player a score first, since the rows below judge a session by asking for this
    // player's leaderboard position and the last one expects 200.
    ASSERT_EQ(
        post(client, "/prod/leaderboard",
             {{"userId", WREN}, {"bubbles", 10}, {"username", "Wren"}, {"timestamp", 1}}, first)
            .status,
        200);
    auto position_at_other = [&](const std::string& token) {
        auto other_client = other().client();
        return get(other_client, with_user("/prod/leaderboard", WREN), token).status;
    };
    for (const auto& [what, act, status] : rows) {
        auto token = login(one(), WREN);
        // Twice: the second answer comes from the other instance's memory.
        auto before = position_at_other(token);
        EXPECT_EQ(position_at_other(token), before) << what;
        act(token);
        EXPECT_EQ(position_at_other(token), status) << what;
    }
}

// While an instance cannot hear the others, nothing may be answered from its memory: a session
// ended meanwhile (here behind every instance's back, so no notification ever comes) is refused.
TEST_F(TwoInstancesTest, AnInstanceThatLostItsListeningConnectionAnswersFromTheDatabase) {
    auto token = create_player(one(), WREN, "Wren");
    auto client = other().client();
    // Asked twice so that the session is in the instance's memory before its connection is cut;
    // otherwise the 401 at the end would prove nothing about that memory.
    ASSERT_EQ(get(client, "/prod/search?query=wren", token).status, 200);
    ASSERT_EQ(get(client, "/prod/search?query=wren", token).status, 200);

    // pg_stat_activity shows the latest statement of each connection, which is how the listening
    // ones are picked out. This query's own text matches neither pattern, so it does not end
    // itself. The count is of the connections matched, and 0 would mean that the test cut nothing.
    auto ended = test_postgres().query(
        database,
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
        "current_database() AND (query = 'SELECT 1' OR query LIKE 'LISTEN%')");
    ASSERT_NE(ended, "0") << "the instances' listening connections";
    test_postgres().execute(database, "DELETE FROM sessions");
    EXPECT_EQ(get(client, "/prod/search?query=wren", token).status, 401);
}

TEST_F(TwoInstancesTest, ASaveWrittenThroughOneIsReadThroughTheOther) {
    auto token = create_player(one(), WREN, "Wren");
    json record{{"bubbleCount", "123456789012"}, {"diamonds", 40}, {"username", "Wren"}};
    ASSERT_EQ(store(one(), WREN, record, token).status, 200);
    auto read = fetch(other(), WREN, token);
    ASSERT_EQ(read.status, 200);
    // Comparing the dumped text is stricter than comparing the json values, where 40 and 40.0 are
    // equal. It also holds bubbleCount to being a string, as it was sent.
    EXPECT_EQ(read.body["gameState"].dump(), record.dump());
}

// Eight threads, four at each instance, accept the same gift of 1000. One may win and seven must
// be refused, so the balances end at 10 + 1000 = 1010 and 5000 - 1000 = 4000. A gift credited
// twice would show as 2010.
TEST_F(TwoInstancesTest, EightThreadsAcceptingOneGiftThroughBothCreditItOnce) {
    auto wren = create_player(one(), WREN, "Wren");
    auto rook = create_player(other(), ROOK, "Rook");
    ASSERT_EQ(store(one(), WREN, {{"bubbleCount", "5000"}}, wren).status, 200);
    ASSERT_EQ(store(other(), ROOK, {{"bubbleCount", "10"}}, rook).status, 200);
    auto client = one().client();
    auto sent =
        post(client, "/prod/gifts",
             {{"fromUserId", WREN}, {"toUserId", ROOK}, {"giftType", "bubbles"}, {"amount", 1000}},
             wren);
    ASSERT_EQ(sent.status, 200) << sent.text;

    std::atomic<int> accepted = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. Each thread has its own client, and the gift is named by the timestamp the service
        // returned when it was sent.
        threads.emplace_back([&, i] {
            auto own = instances[i % 2]->client();
            auto answer = post(own, "/prod/gifts/accept",
                               {{"userId", ROOK}, {"timestamp", sent.body["timestamp"]}}, rook);
            (answer.status == 200 ? accepted : refused)++;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, 7);
    EXPECT_EQ(fetch(one(), ROOK, rook).body["gameState"]["bubbleCount"], "1010");
    EXPECT_EQ(fetch(other(), WREN, wren).body["gameState"]["bubbleCount"], "4000");
}

// Scores are entered alternately through the two instances, then every player is looked up at
// both, so each instance has to rank scores that it did not receive itself.
TEST_F(TwoInstancesTest, RanksAgreeAcrossInstances) {
    const std::vector<std::pair<std::string, int>> players{
        {"ash", 300}, {"birch", 900}, {"cedar", 300}, {"dogwood", 50}, {"elm", 600}};
    std::map<std::string, std::string> tokens;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& [name, bubbles] = players[i];
        auto& instance = *instances[i % 2];
        tokens[name] = create_player(instance, name + "@example.com", name);
        auto client = instance.client();
        ASSERT_EQ(post(client, "/prod/leaderboard",
                       {{"userId", name + "@example.com"},
                        {"bubbles", bubbles},
                        {"username", name},
                        {"timestamp", 1700000000}},
                       tokens[name])
                      .status,
                  200);
    }
    // Each pair is the position and the bubbles needed to pass the next higher score. Elm needs
    // 900 - 600 + 1 = 301. Ash and cedar tie at 300, so both are third and need 600 - 300 + 1 =
    // 301; fourth is left out, and dogwood is fifth with 300 - 50 + 1 = 251. The leader needs 0.
    const std::map<std::string, json> expected{{"birch", {1, 0}},
                                               {"elm", {2, 301}},
                                               {"ash", {3, 301}},
                                               {"cedar", {3, 301}},
                                               {"dogwood", {5, 251}}};
    for (const auto& [name, place] : expected) {
        for (auto& instance : instances) {
            auto client = instance->client();
            auto answer =
                get(client, with_user("/prod/leaderboard", name + "@example.com"), tokens[name]);
            EXPECT_EQ(answer.body, json({{"success", true},
                                         {"position", place[0]},
                                         {"totalPlayers", 5},
                                         {"bubblesToNext", place[1]}}))
                << name << " at port " << instance->port();
        }
    }
}

TEST_F(TwoInstancesTest, ASetLostUnderLoadIsRebuiltWholeWhileBothInstancesAsk) {
    std::map<std::string, std::string> tokens;
    for (int i = 0; i < 8; ++i) {
        auto name = "p" + std::to_string(i);
        tokens[name] = create_player(*instances[i % 2], name + "@example.com", name);
        auto client = instances[i % 2]->client();
        ASSERT_EQ(post(client, "/prod/leaderboard",
                       {{"userId", name + "@example.com"},
                        {"bubbles", 100 * i},
                        {"username", name},
                        {"timestamp", 1700000000}},
                       tokens[name])
                      .status,
                  200);
    }
    // The reply 1 confirms that the key existed and was removed, so the answers below cannot come
    // from the old set.
    ASSERT_EQ(shared_redis().command({"DEL", "glimmerfen:leaderboard"}), 1);

    std::atomic<int> right = 0;
    std::vector<std::thread> askers;
    for (int i = 0; i < 8; ++i) {
        askers.emplace_back([&, i] {
            auto name = "p" + std::to_string(i);
            // The index is shifted by one, so each player asks at the instance that did not take
            // their score.
            auto client = instances[(i + 1) % 2]->client();
            auto answer =
                get(client, with_user("/prod/leaderboard", name + "@example.com"), tokens[name]);
            // Scores are 100 times the index, so p7 with 700 is first and p0 with 0 is eighth:
            // position 8 - i. A set rebuilt only in part would give a smaller total or a better
            // position.
            if (answer.body["position"] == 8 - i && answer.body["totalPlayers"] == 8) {
                ++right;
            }
        });
    }
    for (auto& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(right, 8) << "nobody was answered from a half-built set";
    EXPECT_EQ(shared_redis().command({"ZCARD", "glimmerfen:leaderboard"}), 8);
}

// Each writer saves its own player's counter as fast as it can through one instance, which is
// then killed; every save that was answered 200 must be read back through the other.
TEST_F(TwoInstancesTest, KillingOneInstanceUnderLoadLosesNoAcknowledgedSave) {
    constexpr int WRITERS = 6;
    std::vector<std::string> tokens;
    for (int i = 0; i < WRITERS; ++i) {
        tokens.push_back(
            create_player(other(), "writer" + std::to_string(i) + "@example.com", "Writer"));
    }
    // Atomics can be neither copied nor moved, so both vectors get their full size here and never
    // grow. Each writer touches only its own slot.
    std::vector<std::atomic<long>> acknowledged(WRITERS);
    std::vector<std::atomic<long>> attempted(WRITERS);
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int i = 0; i < WRITERS; ++i) {
        writers.emplace_back([&, i] {
            auto client = one().client();
            client.set_keep_alive(true);
            auto email = "writer" + std::to_string(i) + "@example.com";
            // attempted is set before the request and acknowledged only after a 200, so the stored
            // counter must lie between them. If save 40 was answered and the kill struck during
            // save 41, either 40 or 41 may be found, but not 39.
            for (long counter = 1; !stop; ++counter) {
                attempted[i] = counter;
                auto answer =
                    client.Post("/prod/save", {{"Authorization", "Bearer " + tokens[i]}},
                                json({{"userId", email},
                                      {"gameState", {{"bubbleCount", std::to_string(counter)}}}})
                                    .dump(),
                                "application/json");
                if (!answer || answer->status != 200) {
                    return;
                }
                acknowledged[i] = counter;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The kill comes before stop is set, so that it strikes while requests are under way. A writer
    // whose request fails returns by itself; stop ends any that is between requests.
    one().kill_hard();
    stop = true;
    for (auto& writer : writers) {
        writer.join();
    }

    long total = 0;
    for (int i = 0; i < WRITERS; ++i) {
        auto email = "writer" + std::to_string(i) + "@example.com";
        auto read = fetch(other(), email, tokens[i]);
        ASSERT_EQ(read.status, 200);
        auto stored = std::stol(read.body["gameState"]["bubbleCount"].get<std::string>());
        EXPECT_GE(stored, acknowledged[i]) << email;
        EXPECT_LE(stored, attempted[i]) << email;
        total += acknowledged[i];
    }
    // Guards against an empty success: if hardly any saves had been acknowledged, the bounds above
    // would hold without showing anything.
    EXPECT_GT(total, WRITERS) << "the writers were still saving when the instance died";
}

}  // namespace
}  // namespace glimmerfen::testing
