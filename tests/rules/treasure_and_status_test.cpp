/*
 * Checks the wording of a remaining time, the random treasure chest and the periodic status
 * report. The chest takes its draws from a scripted queue and adds the find to the game state. The
 * report reads holdings, pets, boost and upgrades from that state, builds one text and ends it
 * with a hint about what the balance can buy.
 */
#include <gtest/gtest.h>

#include "rules/open_world/status_announcement.h"
#include "rules/open_world/treasure_chest.h"
#include "rules/state/game_state.h"
#include "rules/text/time_format.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

TEST(TimeRemaining, InWords) {
    struct Case {
        double seconds;
        const char* words;
    };
    // Parts that are zero are left out and 1 takes the singular: 90,061 seconds lose their last
    // second, and 2 days with 120 seconds skip the hours. Negative times count as zero, while
    // anything between zero and a minute gets its own words.
    const Case cases[] = {
        {0, "0 minutes"},
        {-5, "0 minutes"},
        {30, "less than 1 minute"},
        {59.9, "less than 1 minute"},
        {60, "1 minute"},
        {150, "2 minutes"},
        {3660, "1 hour, 1 minute"},
        {7200, "2 hours"},
        {90061, "1 day, 1 hour, 1 minute"},
        {2 * 86400 + 120, "2 days, 2 minutes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mechanics::format_time_remaining(c.seconds), c.words) << c.seconds;
    }
}

class TreasureChestTest : public test::RulesTest {};

TEST_F(TreasureChestTest, OneInAHundredThenTypeThenAmount) {
    struct Case {
        int type_index;
        std::int64_t amount;
        const char* type;
        std::pair<std::int64_t, std::int64_t> bounds;
        const char* announcement;
    };
    const Case cases[] = {
        {0, 1000, "bubbles", {100, 1000}, "Treasure chest found! You got 1,000 bubbles!"},
        {1, 5, "diamonds", {1, 5}, "Treasure chest found! You got 5 diamonds!"},
        {2, 1, "rubies", {1, 3}, "Treasure chest found! You got 1 rubies!"},
    };
    for (const auto& c : cases) {
        // The holdings start at 2, so the sum below shows that the chest adds to them and does not
        // replace them.
        game_state = {{"diamonds", 2}, {"rubies", 2}};
        set_bubble_balance(2);
        // Three draws in order: the chance, where 0.0099 is below 0.01, then the index of the
        // type, then the amount.
        random->values = {0.0099, static_cast<double>(c.type_index), static_cast<double>(c.amount)};
        random->int_bounds_asked.clear();
        auto chest = check_treasure_chest();
        ASSERT_TRUE(chest) << c.type;
        EXPECT_EQ(chest->type, c.type);
        EXPECT_EQ(chest->amount, c.amount);
        // The amount is drawn last, so the last bounds asked for are the amount's.
        EXPECT_EQ(random->int_bounds_asked.back(), c.bounds);
        EXPECT_EQ(treasure_announcement(*chest), c.announcement);
        // Bubbles are counted under bubble_count and mirrored in bubbles, so their type name is
        // not the key to look up.
        const char* key = chest->type == "bubbles" ? "bubble_count" : c.type;
        EXPECT_EQ(game_state[key], 2 + c.amount);
        EXPECT_EQ(game_state["bubbles"], game_state["bubble_count"]);
    }
    random->values = {0.01};
    EXPECT_FALSE(check_treasure_chest()) << "a draw of exactly 0.01 is not below the chance";
}

class StatusAnnouncementTest : public test::RulesTest {
  protected:
    // The hints depend on the upgrades that the initial state contains.
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
};

TEST_F(StatusAnnouncementTest, DueEveryFiveMinutesFromTheFirstTick) {
    // With no report recorded yet, the first check is due and stores its time in milliseconds. The
    // next one waits for 299.999 + 0.001 = 300 seconds.
    EXPECT_TRUE(check_status_announcement());
    EXPECT_DOUBLE_EQ(game_state["last_status_announcement"].get<double>(), clock->seconds * 1000);
    clock->seconds += 299.999;
    EXPECT_FALSE(check_status_announcement());
    clock->seconds += 0.001;
    EXPECT_TRUE(check_status_announcement());
}

TEST_F(StatusAnnouncementTest, HoldingsPetsBoostAndHint) {
    set_bubble_balance(1'234'567);
    game_state["diamonds"] = 12;
    game_state["rubies"] = 3;
    // Spoken as 15: the fraction is cut, not rounded.
    game_state["bubbles_per_second"] = 15.6;
    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}, {"Inferno Phoenix", {{"level", 1}}}};
    game_state["boost_multiplier"] = 3.0;
    game_state["boost_end_time"] = clock->seconds + 3660.5;
    EXPECT_EQ(check_status_announcement(),
              "Status update! You have 1,234,567 bubbles, 12 diamonds, and 3 rubies. You're "
              "generating 15 bubbles per second. Your 2 pets are providing a 1.9x boost. Active "
              "boost: 3.0x speed with 1 hour, 1 minute remaining. You can afford a Foam Factory "
              "upgrade! ");
}

TEST_F(StatusAnnouncementTest, ABoostThatRanOutIsNotMentioned) {
    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}};
    game_state["boost_multiplier"] = 3.0;
    // The multiplier is still 3.0, so the end time, one second past, is what keeps the boost out
    // of the text.
    game_state["boost_end_time"] = clock->seconds - 1;
    EXPECT_EQ(check_status_announcement(),
              "Status update! You have 0 bubbles, 0 diamonds, and 0 rubies. You're generating 1 "
              "bubbles per second. Your 1 pet is providing a 1.2x boost. ");
}

TEST_F(StatusAnnouncementTest, HintByBalance) {
    struct Case {
        bool with_upgrades;
        std::int64_t balance;
        const char* hint;
    };
    // The hint names the upgrade with the highest price within reach, and an exact match is
    // enough: the borders are 500, 200 and 50. The rows without upgrades come last, because the
    // loop empties the upgrades and does not restore them.
    const Case cases[] = {
        {true, 600, "You can afford a Foam Factory upgrade! "},
        {true, 500, "You can afford a Foam Factory upgrade! "},
        {true, 499, "You can afford a Bubble Blaster upgrade! "},
        {true, 250, "You can afford a Bubble Blaster upgrade! "},
        {true, 200, "You can afford a Bubble Blaster upgrade! "},
        {true, 199, "You can afford an Auto Popper upgrade! "},
        {true, 150, "You can afford an Auto Popper upgrade! "},
        {true, 50, "You can afford an Auto Popper upgrade! "},
        {true, 49, ""},
        {true, 20, ""},
        {false, 1000, "Consider visiting the shops to upgrade your equipment! "},
        {false, 999, ""},
    };
    for (const auto& c : cases) {
        if (!c.with_upgrades) {
            game_state["upgrades"] = Json::object();
        }
        set_bubble_balance(c.balance);
        // The clock stands still in this loop, so the recorded time is reset to make each report
        // due again.
        game_state["last_status_announcement"] = 0;
        auto text = check_status_announcement();
        ASSERT_TRUE(text);
        // With no pets and no boost set, the rate is the last sentence before the hint, so the
        // text after it is the hint or nothing.
        std::string holdings = "per second. ";
        EXPECT_EQ(text->substr(text->find(holdings) + holdings.size()), c.hint) << c.balance;
    }
}

}  // namespace
}  // namespace glimmerfen
