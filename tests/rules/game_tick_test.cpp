/*
 * Pins down what a game tick pays and when it pays. The tests write rates, boosts and area flags
 * into the shared game_state, run the rule, and read the balances back from the same place. Time
 * and chance come from the fixture's clock and its queued random values, so an outcome depends on
 * nothing but the numbers set here.
 */
#include <gtest/gtest.h>

#include "rules/game_tick.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

class GameTickTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
};

// The rate is multiplied by a running boost, cut to a whole number and then held between 1 and the
// 64-bit maximum: 15.6 * 2.0 = 31.2 pays 31, 0.4 pays 1 rather than 0, and 1e300 pays the maximum
// instead of overflowing.
TEST_F(GameTickTest, PayoutTruncatesAndPaysAtLeastOne) {
    struct Case {
        double rate;
        double boost_multiplier;
        double boost_seconds_left;
        std::int64_t paid;
    };
    const Case cases[] = {
        {0.4, 1.0, 0, 1},    {15.6, 1.0, 0, 15},
        {15.6, 2.0, 30, 31}, {15.6, 2.0, -1, 15},  // the boost has run out
        {15.6, 2.0, 0, 15},                        // at its end time it no longer runs
        {0.0, 1.0, 0, 1},    {1e300, 1.0, 0, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        game_state["bubbles_per_second"] = c.rate;
        game_state["boost_multiplier"] = c.boost_multiplier;
        game_state["boost_end_time"] = clock->seconds + c.boost_seconds_left;
        EXPECT_EQ(tick_payout_amount(), c.paid) << "rate " << c.rate;
    }
}

TEST_F(GameTickTest, PopsOnlyWhilePoppingOrInsideAnArea) {
    game_state["bubbles_per_second"] = 15.6;
    // No announcement or quest falls due, and no chest is found in the four ticks that pay.
    game_state["last_status_announcement"] = clock->seconds * 1000.0;
    // These stamps are in milliseconds, whereas boost_end_time is in seconds, hence the factor of
    // 1000.
    game_state["last_quest_time"] = clock->seconds * 1000.0;
    random->values = {0.5, 0.5, 0.5, 0.5};
    run_game_tick(false);
    EXPECT_EQ(get_bubble_balance(), 0);
    EXPECT_FALSE(game_state.contains("weekly_bubbles"));

    run_game_tick(true);
    run_game_tick(true);
    EXPECT_EQ(game_state["bubbles"], 30);
    EXPECT_EQ(game_state["bubble_count"], 30);
    EXPECT_EQ(game_state["weekly_bubbles"], 30);

    for (const char* area : {"dungeon", "palace", "library"}) {
        game_state[area] = Json::object();
        game_state[area][std::string("in_") + area] = true;
        if (std::string(area) == "palace") {  // no palace quest or attack is due
            game_state[area]["lastQuestTime"] = clock->seconds * 1000.0;
            game_state[area]["lastCombatTime"] = clock->seconds * 1000.0;
        }
        if (std::string(area) == "dungeon") {  // nor is the dungeon's fight
            game_state[area]["last_combat_time"] = clock->seconds * 1000.0;
        }
        if (std::string(area) == "library") {  // whose artifact roll finds nothing
            random->values.push_back(0.5);
        }
        run_game_tick(false);
        // Leaving the area again keeps its flag from making the next round pay, so each area is
        // proved on its own.
        game_state[area][std::string("in_") + area] = false;
    }
    // Two popping ticks gave 30, and the three areas add 15 each: 30 + 3 * 15 = 75.
    EXPECT_EQ(game_state["weekly_bubbles"], 75);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(saves->auto_saves, 0) << "the tick itself never saves";
}

TEST_F(GameTickTest, AreaFlagsReadFalseWhenAbsent) {
    game_state.erase("dungeon");
    game_state["palace"] = {{"in_palace", true}};
    AreaFlags flags = read_area_flags();
    EXPECT_FALSE(flags.in_dungeon);
    EXPECT_TRUE(flags.in_palace);
    EXPECT_FALSE(flags.in_library);
}

TEST_F(GameTickTest, PoppingTrackFollowsARunningBoost) {
    EXPECT_EQ(popping_music_track(), "normal");
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 10;
    EXPECT_EQ(popping_music_track(), "boost");
    // One second past the end time, with the multiplier still stored as 2.0.
    clock->seconds += 11;
    EXPECT_EQ(popping_music_track(), "normal") << "the stored multiplier alone is not a boost";
}

}  // namespace
}  // namespace glimmerfen
