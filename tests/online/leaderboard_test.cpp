/*
 * Checks when a balance is sent to the leaderboard, how the player's rank is read from the reply,
 * and when and in which words it is spoken. The stub tests log in first so that requests carry a
 * token, then set replies and look at recorded requests, spoken lines and the manager's two
 * memories, the last submitted balance and the time of the last announcement. Time comes from the
 * fixture's clock, which tests move by hand. The final test goes through auto_save with two
 * players on a running service.
 */
#include <gtest/gtest.h>

#include "online/leaderboard_manager.h"
#include "rules/state/game_state.h"
#include "service_fixture.h"
#include "stub_service.h"

namespace glimmerfen {
namespace {

class LeaderboardTest : public test::RulesTest {
  protected:
    void SetUp() override {
        // The base fixture has to be ready before the login, which writes the session file.
        RulesTest::SetUp();
        stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "lb-token"})");
        auth.login("ann@example.com", "pw");
    }

    void answer_position(const char* body) { stub.reply("GET", "/leaderboard", 200, body); }

    // The order of these three matters: auth needs the stub's address, and the leaderboard needs
    // both the address and auth.
    test::StubService stub;
    CognitoAuth auth{stub.url()};
    LeaderboardManager leaderboard{stub.url(), auth};
};

TEST_F(LeaderboardTest, ABalanceGoesOutOnlyWhenItGrewByMoreThanATenth) {
    stub.reply("POST", "/leaderboard", 200, R"({"success": true})");
    struct Step {
        std::int64_t bubbles;
        bool sent;
    };
    // Each balance is compared with the last one sent. 1000 goes out after 0; 1100 is exactly a
    // tenth more and stays; 1101 is over the mark and goes. From then on the mark is 1211.1, so
    // 1200 stays. A balance of 0 has not grown at all.
    for (auto [bubbles, sent] : {Step{0, false}, Step{1000, true}, Step{1100, false},
                                 Step{1050, false}, Step{1101, true}, Step{1200, false}}) {
        // The stub's record grows over the whole loop, so each step counts from where it stood
        // before.
        auto before = stub.received("POST", "/leaderboard").size();
        leaderboard.submit_score("ann@example.com", bubbles, "Ann");
        EXPECT_EQ(stub.received("POST", "/leaderboard").size(), before + (sent ? 1 : 0)) << bubbles;
    }
    EXPECT_EQ(leaderboard.last_submitted_bubbles, 1101);
}

TEST_F(LeaderboardTest, ASubmissionNamesThePlayerAndTheTime) {
    stub.reply("POST", "/leaderboard", 200, R"({"success": true})");
    // The fraction .75 shows that the time is cut to whole seconds: rounding would give 1700000001
    // instead of 1700000000.
    clock->seconds = 1700000000.75;
    leaderboard.submit_score("ann@example.com", 500, std::nullopt);
    // Each balance is more than a tenth above the one before (600 over 550, 700 over 660), so none
    // of the three is held back. A missing name and an empty one both fall back to the user id.
    leaderboard.submit_score("ann@example.com", 600, "");
    leaderboard.submit_score("ann@example.com", 700, "Ann");
    auto sent = stub.received("POST", "/leaderboard");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Json::parse(sent[0].body),
              Json::parse(R"({"userId": "ann@example.com", "bubbles": 500,
                              "username": "ann@example.com", "timestamp": 1700000000})"));
    EXPECT_EQ(Json::parse(sent[1].body)["username"], "ann@example.com");
    EXPECT_EQ(Json::parse(sent[2].body)["username"], "Ann");
    EXPECT_EQ(sent[0].authorization, "Bearer lb-token");
}

TEST_F(LeaderboardTest, ARefusedSubmissionIsTriedAgainNextTime) {
    stub.reply("POST", "/leaderboard", 503, "busy");
    leaderboard.submit_score("ann@example.com", 1000, "Ann");
    // The memory moves only when the service accepts. Had it been set to 1000 here, the same
    // balance would not count as growth below and would never be sent again.
    EXPECT_EQ(leaderboard.last_submitted_bubbles, 0);
    stub.reply("POST", "/leaderboard", 200, R"({"success": true})");
    leaderboard.submit_score("ann@example.com", 1000, "Ann");
    EXPECT_EQ(leaderboard.last_submitted_bubbles, 1000);
    EXPECT_EQ(stub.received("POST", "/leaderboard").size(), 2u);
}

TEST_F(LeaderboardTest, ThePositionIsReadFromTheReply) {
    answer_position(R"({"success": true, "position": 4, "totalPlayers": 9})");
    auto info = leaderboard.get_position_info("ann@example.com");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->position, 4);
    EXPECT_EQ(info->total_players, 9);
    // A field missing from the reply stays empty and does not turn into 0.
    EXPECT_FALSE(info->bubbles_to_next);
    EXPECT_EQ(stub.received("GET", "/leaderboard").back().query_user_id, "ann@example.com");

    // An error status and an unreadable body both give an empty result, so the caller needs no
    // exception handling for them.
    for (auto [status, body] : {std::pair{500, "{}"}, std::pair{200, "not json"}}) {
        stub.reply("GET", "/leaderboard", status, body);
        EXPECT_FALSE(leaderboard.get_position_info("ann@example.com")) << body;
    }
}

TEST_F(LeaderboardTest, TheRankIsSpokenInOneOfThreeWays) {
    struct Case {
        const char* reply;
        const char* spoken;
    };
    // First place is tested before the distance, so the 300 in the first row is not mentioned.
    // Below first place, a distance above 0 is spoken, while 0 and a missing distance share the
    // plain sentence. Bubbles get thousands separators, but the number of players does not: 1500
    // stays as it is.
    const Case cases[] = {
        {R"({"position": 1, "totalPlayers": 50, "bubblesToNext": 300})",
         "You're currently #1 on the global leaderboard with 1,234,567 bubbles! Keep it up, "
         "champion!"},
        {R"({"position": 4, "totalPlayers": 1500, "bubblesToNext": 2500})",
         "You're ranked #4 out of 1500 players. You need 2,500 more bubbles to move up!"},
        {R"({"position": 3, "totalPlayers": 50, "bubblesToNext": 0})",
         "You're ranked #3 out of 50 players on the global leaderboard!"},
        {R"({"position": 3, "totalPlayers": 50})",
         "You're ranked #3 out of 50 players on the global leaderboard!"},
    };
    for (const auto& each : cases) {
        answer_position(each.reply);
        speech->lines.clear();
        // The clock stands still in this loop, so without the reset the five-minute wait begun by
        // the first row would silence the others.
        leaderboard.last_announcement = 0;
        leaderboard.announce_position("ann@example.com", 1234567);
        EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{each.spoken, "narrator"}}))
            << each.reply;
        EXPECT_EQ(leaderboard.last_announcement, clock->seconds);
    }
}

TEST_F(LeaderboardTest, NoRankMeansNothingSpokenAndNoWait) {
    // The rows are position 0, a missing player count, a count of 0 and a refusal without any
    // position. A rank is spoken only when both numbers are present and above 0.
    for (const char* reply :
         {R"({"position": 0, "totalPlayers": 50})", R"({"position": 2})",
          R"({"position": 2, "totalPlayers": 0})", R"({"success": false, "error": "NOT_FOUND"})"}) {
        answer_position(reply);
        leaderboard.announce_position("ann@example.com", 10);
        EXPECT_TRUE(speech->lines.empty()) << reply;
        // The wait starts only once something was spoken, so the next call may ask again at once.
        EXPECT_EQ(leaderboard.last_announcement, 0.0) << reply;
    }
}

TEST_F(LeaderboardTest, TheRankIsSpokenAtMostEveryFiveMinutes) {
    answer_position(R"({"position": 2, "totalPlayers": 5})");
    leaderboard.announce_position("ann@example.com", 10);
    auto asked = stub.received("GET", "/leaderboard").size();
    // 299 seconds are still inside the wait, and not even a request goes out. The one second added
    // below makes exactly 300, which is enough.
    clock->seconds += 299;
    leaderboard.announce_position("ann@example.com", 10);
    EXPECT_EQ(stub.received("GET", "/leaderboard").size(), asked) << "no call within the wait";
    EXPECT_EQ(speech->lines.size(), 1u);
    clock->seconds += 1;
    leaderboard.announce_position("ann@example.com", 10);
    EXPECT_EQ(speech->lines.size(), 2u);
}

TEST_F(LeaderboardTest, AMissingServiceIsSilent) {
    // The failed connection must neither throw nor move the memory, so a balance of 50 can be sent
    // later.
    LeaderboardManager nowhere("http://127.0.0.1:1", auth);
    nowhere.submit_score("ann@example.com", 50, "Ann");
    nowhere.announce_position("ann@example.com", 50);
    EXPECT_EQ(nowhere.last_submitted_bubbles, 0);
    EXPECT_TRUE(speech->lines.empty());
}

// Through auto_save against the real service: the second player hears where they stand.
class LeaderboardServiceTest : public test::OnlineTest {};

TEST_F(LeaderboardServiceTest, AutoSaveFeedsTheBoardAndSpeaksTheRank) {
    log_in_new_player(test::ANN);
    ASSERT_TRUE(load_game_state_from_cloud());
    // The balance is set after loading, because the load fills the game state and could replace an
    // earlier value.
    set_bubble_balance(5000);
    auto_save();
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"You're currently #1 on the global leaderboard with 5,000 "
                                       "bubbles! Keep it up, champion!"});

    online().auth.logout();
    speech->lines.clear();
    // The clock has not moved and Ann's 5,000 was the last balance sent. With her manager still in
    // use, Bob's 1,000 would not count as growth and his rank would fall into the wait, so he
    // needs services without her history.
    use_service_at(service->url());
    log_in_new_player(test::BOB);
    // The game state is global; emptying it keeps Ann's values out of Bob's game.
    game_state = Json::object();
    ASSERT_TRUE(load_game_state_from_cloud());
    set_bubble_balance(1000);
    game_state["username"] = "bob";
    auto_save();
    // The distance is 5,000 - 1,000 + 1 = 4,001, as a tie would not move him up.
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"You're ranked #2 out of 2 players. You need 4,001 more "
                                       "bubbles to move up!"});
}

}  // namespace
}  // namespace glimmerfen
