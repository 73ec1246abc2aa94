#include <gtest/gtest.h>

#include <cstdlib>

#include "redis_server.h"
#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string SET = "glimmerfen:leaderboard";

// A service ranking in its own Redis server, which a test may empty or stop.
class RedisLeaderboardTest : public ::testing::Test {
  protected:
    void start_service() {
        service = std::make_unique<service_process>(
            dir.path() / "data", std::vector<std::string>{"--leaderboard", redis.url(3)});
        client = std::make_unique<httplib::Client>(service->client());
    }

    std::string email(const std::string& name) { return name + "@example.com"; }

    reply submit(const std::string& name, std::int64_t bubbles) {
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

    // Players ash 300, birch 200, cedar 100, each with a session.
    void enrol_three() {
        for (const auto& [name, bubbles] : std::vector<std::pair<std::string, int>>{
                 {"ash", 300}, {"birch", 200}, {"cedar", 100}}) {
            tokens[name] = create_player(*service, email(name), name);
            ASSERT_EQ(submit(name, bubbles).status, 200);
        }
    }

    redis_server redis;
    temp_dir dir;
    std::unique_ptr<service_process> service;
    std::unique_ptr<httplib::Client> client;
    std::map<std::string, std::string> tokens;
};

TEST_F(RedisLeaderboardTest, ScoresAreWrittenThroughToTheSortedSetOfTheChosenDatabase) {
    start_service();
    enrol_three();
    EXPECT_EQ(redis.scores(SET, 3), (std::vector<std::string>{"300", "200", "100"}));
    EXPECT_TRUE(redis.scores(SET, 0).empty()) << "the /3 of the address picks the database";
    ASSERT_EQ(submit("cedar", 250).status, 200);
    EXPECT_EQ(redis.scores(SET, 3), (std::vector<std::string>{"300", "250", "200"}))
        << "a new count replaces the player's old one";
}

TEST_F(RedisLeaderboardTest, AMissingSetIsRebuiltFromTheDatabase) {
    start_service();
    enrol_three();

    // Deleted while serving: the next read rebuilds it whole, not with the asker alone.
    ASSERT_EQ(redis.command({"DEL", SET}, 3), 1);
    EXPECT_EQ(position("birch").body["position"], 2);
    EXPECT_EQ(position("birch").body["totalPlayers"], 3);
    EXPECT_EQ(redis.scores(SET, 3).size(), 3u);

    // Deleted again, then a score arrives first: it does not become a set of one.
    ASSERT_EQ(redis.command({"DEL", SET}, 3), 1);
    ASSERT_EQ(submit("cedar", 400).status, 200);
    EXPECT_EQ(redis.scores(SET, 3), (std::vector<std::string>{"400", "300", "200"}));

    // Lost while the service was down (a Redis restarted without its data): rebuilt at start.
    ASSERT_EQ(service->stop(), 0);
    redis.command({"FLUSHALL"});
    start_service();
    EXPECT_EQ(redis.scores(SET, 3), (std::vector<std::string>{"400", "300", "200"}));
    EXPECT_EQ(redis.command({"EXISTS", SET + ":rebuilding"}, 3), 0) << "the rebuild lock is freed";
}

TEST_F(RedisLeaderboardTest, ARedisFailureAnswersAnErrorAndTheServiceRecoversWithRedis) {
    start_service();
    enrol_three();
    redis.stop();

    auto refused = position("ash");
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, json({{"success", false}, {"error", "Internal error"}}));
    EXPECT_EQ(submit("ash", 900).status, 500);
    EXPECT_EQ(get(*client, with_user("/prod/save", email("ash")), tokens["ash"]).status, 200)
        << "everything but the leaderboard goes on";

    redis.start();  // empty, as a Redis without persistence comes back
    auto answer = position("cedar");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["position"], 3);
    EXPECT_EQ(answer.body["bubblesToNext"], 101) << "ash's 900 stored while Redis was down";
    EXPECT_EQ(position("ash").body["position"], 1);
}

TEST_F(RedisLeaderboardTest, ThePasswordComesFromTheEnvironmentAndIsNeverPrinted) {
    const std::string password = "s3cret-for-the-leaderboard";
    redis.command({"CONFIG", "SET", "requirepass", password});

    ::unsetenv("GLIMMERFEN_REDIS_PASSWORD");
    std::string output;
    EXPECT_EQ(run_service_command({"--port", "0", "--data-dir", (dir.path() / "refused").string(),
                                   "--leaderboard", redis.url(3)},
                                  &output),
              1);
    EXPECT_NE(output.find("Redis"), std::string::npos) << output;

    ::setenv("GLIMMERFEN_REDIS_PASSWORD", password.c_str(), 1);
    start_service();
    ::unsetenv("GLIMMERFEN_REDIS_PASSWORD");
    tokens["ash"] = create_player(*service, email("ash"), "ash");
    ASSERT_EQ(submit("ash", 5).status, 200);
    EXPECT_EQ(position("ash").body["position"], 1);
    EXPECT_EQ(service->standard_output().find(password), std::string::npos);
    EXPECT_EQ(output.find(password), std::string::npos);
}

}  // namespace
}  // namespace glimmerfen::testing
