/*
 * Checks how village quests are created, announced, advanced and paid out. The cases put values
 * into the shared game_state, queue random draws in the order the rules will ask for them, call
 * generate_quest or check_quest_completion, and then read back the state, speech, sounds and debug
 * log. The clock is a fixture value, so the ten-minute wait can be tested to the millisecond.
 * Draws are used up by position, so reordering them inside the rules breaks these cases.
 */
#include <gtest/gtest.h>

#include "rules/open_world/status_line.h"
#include "rules/open_world/village_quests.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

constexpr double TEN_MINUTES_MS = 600'000.0;

// The order of both catalogues matters as well as their contents, because a quest picks its giver
// and its text by index: draw 2 means the Wizard.
TEST(VillageQuestCatalogue, GiversAndTexts) {
    const std::pair<const char*, const char*> givers[] = {{"Village Elder", "narrator"},
                                                          {"Merchant", "merchant"},
                                                          {"Wizard", "wizard"},
                                                          {"Fairy", "fairy"}};
    // A fatal assertion, because the loop below indexes both arrays with one counter and would
    // read past the end of the shorter one.
    ASSERT_EQ(std::size(QUEST_GIVERS), std::size(givers));
    for (std::size_t i = 0; i < std::size(givers); ++i) {
        EXPECT_EQ(QUEST_GIVERS[i].name, givers[i].first);
        EXPECT_EQ(QUEST_GIVERS[i].character, givers[i].second);
    }
    const char* texts[] = {"Pop 1,000 bubbles to help the village",
                           "Collect 1,000 bubbles for the festival",
                           "Gather 1,000 bubbles to power the magic crystal",
                           "Pop 1,000 bubbles to complete the ritual"};
    ASSERT_EQ(std::size(QUEST_TYPES), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(describe_quest(QUEST_TYPES[i], 1000), texts[i]);
    }
}

class VillageQuestTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // Exactly ten minutes ago is the latest stamp that still allows a new quest, so each test
        // starts with the wait just over.
        game_state["last_quest_time"] = now_ms() - TEN_MINUTES_MS;
    }
    double now_ms() const { return clock->seconds * 1000.0; }
    // Scripts the four draws of a new quest in their order.
    void script_quest(int giver, int text, int base_target, int base_reward) {
        // Appended rather than assigned, so draws that are already queued are used first.
        random->values.insert(random->values.end(),
                              {static_cast<double>(giver), static_cast<double>(text),
                               static_cast<double>(base_target), static_cast<double>(base_reward)});
    }
    // Writes the quest straight into the state, with no draws and no announcement, so completion
    // tests hear only the completion speech.
    void open_quest(std::int64_t target, std::int64_t reward, const char* voice = "wizard") {
        game_state["current_quest"] = {
            {"giver", "Wizard"}, {"giver_voice", voice}, {"description", "Pop bubbles"},
            {"target", target},  {"progress", 0},        {"reward", reward},
            {"type", "pop"}};
    }
};

TEST_F(VillageQuestTest, DrawsGiverTextTargetThenRewardScaledByTheRate) {
    struct Case {
        double rate;
        int giver, text, base_target, base_reward;
        std::int64_t target, reward;
    };
    const Case cases[] = {
        {1.0, 0, 0, 20, 2, 20, 2},
        {4.9, 3, 3, 100, 8, 100, 8},
        {12.0, 1, 2, 37, 5, 74, 10},
    };
    for (const auto& c : cases) {
        // The previous row left a quest open and stamped last_quest_time with the current time.
        // Either one alone would make generate_quest refuse.
        game_state["current_quest"] = nullptr;
        game_state["last_quest_time"] = now_ms() - TEN_MINUTES_MS;
        game_state["bubbles_per_second"] = c.rate;
        script_quest(c.giver, c.text, c.base_target, c.base_reward);
        random->int_bounds_asked.clear();
        ASSERT_TRUE(generate_quest()) << c.rate;
        using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
        // The upper bounds are inclusive: 3 is the last index of four givers and of four texts.
        EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 3}, {0, 3}, {20, 100}, {2, 8}}));
        const Json& quest = game_state["current_quest"];
        EXPECT_EQ(quest["giver"], QUEST_GIVERS[c.giver].name);
        EXPECT_EQ(quest["giver_voice"], QUEST_GIVERS[c.giver].character);
        EXPECT_EQ(quest["target"], c.target) << c.rate;
        EXPECT_EQ(quest["reward"], c.reward) << c.rate;
        EXPECT_EQ(quest["progress"], 0);
        EXPECT_EQ(quest["type"], "pop");
        EXPECT_DOUBLE_EQ(game_state["last_quest_time"].get<double>(), now_ms());
    }
}

// The target is 100 x 13 = 1,300 and the reward 5 x 13 = 65. Enhancer level 3 adds 20 percent a
// level, so 65 x 1.6 = 104 is spoken. Completion applies the enhancer itself, so storing 104 would
// count it twice.
TEST_F(VillageQuestTest, TheGiverAnnouncesTheEnhancedRewardInItsOwnVoice) {
    game_state["bubbles_per_second"] = 65.0;  // difficulty 13
    game_state["quest_enhancer_level"] = 3;
    script_quest(2, 1, 100, 5);
    ASSERT_TRUE(generate_quest());
    const std::string spoken =
        "New quest from Wizard: Collect 1,300 bubbles for the festival Reward: 104 diamonds!";
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{spoken, "wizard"}}));
    EXPECT_EQ(game_state["current_quest"]["reward"], 65) << "stored before the enhancer";
    EXPECT_EQ(game_state["current_quest"]["description"], "Collect 1,300 bubbles for the festival");
    // The description groups its thousands, but the progress counter after it does not.
    EXPECT_EQ(status_line_text(),
              "Bubbles: 0 | BPS: 65.0 | Diamonds: 0 | Rubies: 0 | Quest: Collect 1,300 bubbles "
              "for the festival (0/1300)");
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("] Generated quest: " + spoken)) << log[0];
}

TEST_F(VillageQuestTest, DescriptionsGroupTheTargetsThousands) {
    EXPECT_EQ(describe_quest(QUEST_TYPES[0], 1234), "Pop 1,234 bubbles to help the village");
    EXPECT_EQ(describe_quest(QUEST_TYPES[2], 20), "Gather 20 bubbles to power the magic crystal");
}

TEST_F(VillageQuestTest, NoNewQuestWhileOneIsOpenOrBeforeTenMinutes) {
    // SetUp has already made the wait run out, so only the open quest can cause this refusal.
    open_quest(100, 5);
    EXPECT_FALSE(generate_quest());
    game_state["current_quest"] = nullptr;
    // One millisecond short: 599,999 ms have passed.
    game_state["last_quest_time"] = now_ms() - TEN_MINUTES_MS + 1;
    EXPECT_FALSE(generate_quest());
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(VillageQuestTest, PaysWithTheEnhancerLevelAtCompletion) {
    game_state["quest_enhancer_level"] = 3;
    open_quest(100, 10);
    // Too few bubbles still count: the progress is stored even though nothing is paid.
    EXPECT_FALSE(check_quest_completion(99));
    EXPECT_EQ(game_state["current_quest"]["progress"], 99);
    game_state["quest_enhancer_level"] = 5;
    auto finished = check_quest_completion(50);  // the surplus is lost
    ASSERT_TRUE(finished);
    // The returned quest keeps the full 99 + 50 = 149; progress is not cut to the target of 100.
    EXPECT_EQ((*finished)["progress"], 149);
    // Level 5 doubles the stored 10. Level 3, in force when the quest was opened, would have paid
    // 16.
    EXPECT_EQ(game_state["diamonds"], 20);
    EXPECT_TRUE(game_state["current_quest"].is_null());
    // The ten-minute wait starts again at completion, not only when a quest is created.
    EXPECT_DOUBLE_EQ(game_state["last_quest_time"].get<double>(), now_ms());
    EXPECT_EQ(sound->calls, std::vector<std::string>{"cash"});
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{{"Quest complete! You earned 20 diamonds!", "wizard"}}));
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("] Quest completed: Quest complete! You earned 20 diamonds!"));
    EXPECT_FALSE(check_quest_completion(1000)) << "nothing is open now";
}

TEST_F(VillageQuestTest, ThreeLevelsOfEnhancerPaySixteenForTen) {
    game_state["quest_enhancer_level"] = 3;
    open_quest(10, 10, "narrator");
    check_quest_completion(10);
    EXPECT_EQ(game_state["diamonds"], 16);
    EXPECT_EQ(speech->lines.back().character, "narrator");
}

// A draw from 1 to 100 at or below the chance wins a bonus of 5 to 15: with chance 30, a 30 wins
// and a 31 does not. With chance 0 nothing is drawn at all.
TEST_F(VillageQuestTest, TreasureFinderBonus) {
    struct Case {
        std::int64_t chance;
        std::vector<double> draws;
        std::int64_t diamonds;
        const char* spoken;
    };
    const Case cases[] = {
        {0, {}, 4, "Quest complete! You earned 4 diamonds!"},
        {100,
         {100, 7},
         11,
         "Quest complete! You earned 4 diamonds! Treasure finder bonus: 7 diamonds!"},
        {30,
         {30, 15},
         19,
         "Quest complete! You earned 4 diamonds! Treasure finder bonus: 15 diamonds!"},
        {30, {31}, 4, "Quest complete! You earned 4 diamonds!"},
    };
    for (const auto& c : cases) {
        // Reset so that each total stands alone, such as 4 + 7 = 11. The speech is not cleared
        // between rows, which is why only its last text is compared.
        game_state["diamonds"] = 0;
        game_state["treasure_chance"] = c.chance;
        random->values.assign(c.draws.begin(), c.draws.end());
        random->int_bounds_asked.clear();
        open_quest(10, 4);
        ASSERT_TRUE(check_quest_completion(10));
        EXPECT_EQ(game_state["diamonds"], c.diamonds) << c.chance;
        EXPECT_EQ(speech->texts().back(), c.spoken);
        using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
        Bounds asked;
        // The expected questions follow from the script: one draw means the chance was rolled and
        // lost, two mean the bonus was rolled as well.
        if (!c.draws.empty()) {
            asked.emplace_back(1, 100);
        }
        if (c.draws.size() > 1) {
            asked.emplace_back(5, 15);
        }
        EXPECT_EQ(random->int_bounds_asked, asked);
        EXPECT_TRUE(random->values.empty());
    }
}

}  // namespace
}  // namespace glimmerfen
