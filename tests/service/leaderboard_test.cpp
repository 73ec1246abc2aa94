/*
 * Drives a running service over HTTP and checks the positions it reports, with each test run once
 * on the in-memory ranking and once on Redis. The fixture starts the service on a temporary data
 * folder, and players must be enrolled before they submit, because enrolling stores the token that
 * later calls send. A restart replaces the process and the client but keeps the folder and the
 * tokens, so a test can go on as the same players. Restrictions come from operator commands or
 * direct SQL, and the tests then watch the ranking follow.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "redis_server.h"
#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

// Where the positions come from: the service's own memory, or a Redis server shared by instances.
enum class ranking_kind { memory, redis };

std::string name_of(const ::testing::TestParamInfo<ranking_kind>& info) {
    return info.param == ranking_kind::memory ? "InMemory" : "Redis";
}

class LeaderboardTest : public ::testing::TestWithParam<ranking_kind> {
  protected:
    // The Redis server outlives a single test, so it is emptied before the service starts;
    // otherwise rows from an earlier test would be counted in the totals.
    LeaderboardTest() {
        if (GetParam() == ranking_kind::redis) {
            shared_redis().command({"FLUSHALL"});
        }
        restart();
    }

    std::vector<std::string> ranking_args() const {
        if (GetParam() == ranking_kind::redis) {
            return {"--leaderboard", shared_redis().url()};
        }
        return {};
    }

    // The old process must have ended before a new one opens the same data folder. The client is
    // rebuilt from the new process, while the tokens stay, so calls after a restart also show that
    // sessions were kept.
    void restart() {
        if (service) {
            ASSERT_EQ(service->stop(), 0);
        }
        service = std::make_unique<service_process>(dir.path() / "data", ranking_args());
        client = std::make_unique<httplib::Client>(service->client());
    }

    std::string email(const std::string& name) { return name + "@example.com"; }

    void enrol(const std::string& name) {
        tokens[name] = create_player(*service, email(name), name);
    }

    // The count is taken as json rather than a number, so that tests can send strings, nulls and
    // fractions through the same request.
    reply submit(const std::string& name, json bubbles) {
        return post(*client, "/prod/leaderboard",
                    {{"userId", email(name)},
                     {"bubbles", bubbles},
                     {"username", name},
                     {"timestamp", 1700000000}},
                    tokens[name]);
    }

    reply position(const std::string& name) {
        return get(*client, with_user("/prod/leaderboard", email(name)), tokens[name]);
    }

    // The last argument is the nearest higher count minus the player's own, plus one, since a tie
    // does not pass anybody. It is 0 for a player with nobody above.
    void expect_position(const std::string& name, int rank, int total, json to_next) {
        EXPECT_EQ(position(name).body, json({{"success", true},
                                             {"position", rank},
                                             {"totalPlayers", total},
                                             {"bubblesToNext", to_next}}))
            << name;
    }

    temp_dir dir;
    std::unique_ptr<service_process> service;
    std::unique_ptr<httplib::Client> client;
    std::map<std::string, std::string> tokens;
};

INSTANTIATE_TEST_SUITE_P(Rankings, LeaderboardTest,
                         ::testing::Values(ranking_kind::memory, ranking_kind::redis), name_of);

TEST_P(LeaderboardTest, PositionsCountOnlyPlayersWithMoreBubbles) {
    for (const auto* name : {"ash", "birch", "cedar", "dogwood", "elm"}) {
        enrol(name);
    }
    EXPECT_EQ(position("ash").body, json({{"success", false}, {"error", "NOT_FOUND"}}));

    for (const auto& [name, bubbles] : std::vector<std::pair<std::string, int>>{
             {"ash", 100}, {"birch", 200}, {"cedar", 200}, {"dogwood", 50}}) {
        auto answer = submit(name, bubbles);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, json({{"success", true}}));
    }
    expect_position("birch", 1, 4, 0);  // tied at the top: both first, nobody to pass
    expect_position("cedar", 1, 4, 0);
    // Two players have more than ash, so the rank is 3 although they share one count; 200 - 100 +
    // 1 = 101. For dogwood the next count is ash's: 100 - 50 + 1 = 51.
    expect_position("ash", 3, 4, 101);
    expect_position("dogwood", 4, 4, 51);
    EXPECT_EQ(position("elm").body["error"], "NOT_FOUND") << "enrolled but never submitted";

    submit("ash", 300);  // a player's newest count replaces the old one
    submit("birch", 0);
    // The counts are now ash 300, cedar 200, dogwood 50 and birch 0. Cedar needs 300 - 200 + 1 =
    // 101, dogwood 200 - 50 + 1 = 151 and birch 50 - 0 + 1 = 51.
    expect_position("ash", 1, 4, 0);
    expect_position("cedar", 2, 4, 101);
    expect_position("dogwood", 3, 4, 151);
    expect_position("birch", 4, 4, 51);
}

TEST_P(LeaderboardTest, TheOrderSurvivesARestart) {
    for (const auto* name : {"ash", "birch", "cedar"}) {
        enrol(name);
    }
    submit("ash", 10);
    // Far beyond 32 bits, so a count narrowed anywhere on its way to storage and back would change
    // the distances below.
    submit("birch", 9'000'000'000'000LL);
    submit("cedar", 10);
    restart();

    expect_position("birch", 1, 3, 0);
    expect_position("ash", 2, 3, 9'000'000'000'000LL - 10 + 1);
    submit("cedar", 11);
    expect_position("cedar", 2, 3, 9'000'000'000'000LL - 11 + 1);
    // Cedar's 11 broke the tie at 10, which moves ash from second to third: 11 - 10 + 1 = 2.
    expect_position("ash", 3, 3, 2);
}

TEST_P(LeaderboardTest, OnlyWholeNonNegativeCountsAreAccepted) {
    enrol("ash");
    // The last two exceed the signed 64-bit range; the final one is 2^64 - 1, which would turn
    // into -1 if it were simply cast.
    for (const auto& bubbles : {json(-1), json(1.5), json("100"), json(nullptr), json(1e19),
                                json(18446744073709551615ULL)}) {
        auto answer = submit("ash", bubbles);
        EXPECT_EQ(answer.status, 400) << bubbles.dump();
        EXPECT_EQ(answer.body["success"], false);
    }
    auto missing_timestamp =
        post(*client, "/prod/leaderboard",
             {{"userId", email("ash")}, {"bubbles", 5}, {"username", "ash"}}, tokens["ash"]);
    EXPECT_EQ(missing_timestamp.status, 400);
    EXPECT_EQ(position("ash").body["error"], "NOT_FOUND");

    EXPECT_EQ(submit("ash", 2.0).status, 200) << "a whole number written as a real number";
    EXPECT_EQ(submit("ash", 9223372036854775807LL).status, 200);
    expect_position("ash", 1, 1, 0);
}

// True once `holds` does, within a few seconds.
bool eventually(const std::function<bool()>& holds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_P(LeaderboardTest, RestrictedPlayersAreLeftOutOfTheRanking) {
    for (const auto* name : {"ash", "birch", "cedar", "dogwood"}) {
        enrol(name);
    }
    submit("ash", 100);
    submit("birch", 900);
    submit("cedar", 50);
    submit("dogwood", 10);
    auto operator_command = [&](std::vector<std::string> args) {
        // The shared options go in after the subcommand, which must stay first, so args may not be
        // empty.
        args.insert(args.begin() + 1,
                    {"--data-dir", service->data_dir().string(), "--email", email("birch")});
        return run_service_command(args);
    };
    ASSERT_EQ(operator_command({"restrict", "--status", "banned"}), 0);
    EXPECT_TRUE(eventually([&] { return position("ash").body["totalPlayers"] == 3; }))
        << "the running service notices the operator's command by itself";
    expect_position("ash", 1, 3, 0);
    EXPECT_EQ(position("birch").status, 403);
    EXPECT_EQ(submit("birch", 5000).body["error"], "ACCOUNT_BANNED");
    expect_position("cedar", 2, 3, 51);

    // Set behind the service's back and announced as the commands announce theirs, the
    // restriction is learnt at the player's next call, although the session is in memory.
    execute_sql(service->data_dir(),
                "UPDATE accounts SET restriction = 'blocked' WHERE email = 'cedar@example.com'");
    announce_restriction_change(service->data_dir());
    EXPECT_EQ(position("cedar").body["error"], "ACCOUNT_BLOCKED");
    // With birch and cedar both restricted, only ash and dogwood count: 100 - 10 + 1 = 91.
    expect_position("dogwood", 2, 2, 91);

    // Both restrictions must hold in a new process too, so the total is still 2.
    restart();
    expect_position("ash", 1, 2, 0);

    ASSERT_EQ(operator_command({"unrestrict"}), 0);
    EXPECT_TRUE(eventually([&] { return position("ash").body["totalPlayers"] == 3; }))
        << "a lifted restriction brings the row back";
    // Birch returns with the old 900, not the refused 5000, hence 900 - 100 + 1 = 801. Cedar stays
    // blocked, so the total is 3.
    expect_position("ash", 2, 3, 801);
    expect_position("birch", 1, 3, 0);
}

TEST_P(LeaderboardTest, NamesLongerThan64CharactersAreRefused) {
    enrol("ash");
    auto named = [&](const std::string& username) {
        return post(*client, "/prod/leaderboard",
                    {{"userId", email("ash")},
                     {"bubbles", 10},
                     {"username", username},
                     {"timestamp", 1700000000}},
                    tokens["ash"]);
    };
    auto refused = named(std::string(65, 'a'));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["error"], "Field username must be at most 64 characters");
    EXPECT_EQ(position("ash").body["error"], "NOT_FOUND");

    std::string sixty_four_accented;
    for (int i = 0; i < 64; ++i) {
        // This character takes two bytes in UTF-8, so the name is 64 characters but 128 bytes
        // long.
        sixty_four_accented += "\u00e9";
    }
    EXPECT_EQ(named(sixty_four_accented).status, 200) << "characters count, not bytes";
}

}  // namespace
}  // namespace glimmerfen::testing
