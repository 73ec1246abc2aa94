/*
 * Drives run_game_tick with a fake clock, scripted random draws and recorded speech, and checks
 * which idle events run in each place and in what order they speak. A test sets timestamps so that
 * chosen events are due or not, queues the draws in the order the tick takes them, runs the tick
 * and reads the state. The draws share one queue, so an event that runs out of turn would take
 * another's numbers. The timestamps set here are in milliseconds, while the clock counts seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/game_tick.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

constexpr double TEN_MINUTES_MS = 600'000.0;
// A wandering battle that one level-1 pet wins against one level-1 enemy pet in three rounds.
const std::initializer_list<double> WON_BATTLE = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5};

class TickEventsTest : public test::RulesTest {
  protected:
    // Each test begins with the state that initialize_game_state builds, in which a status report
    // is due at the first tick.
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    double now_ms() const { return clock->seconds * 1000.0; }
    // Matches the beginning of a line, so a test can leave out what follows, such as the outcome
    // of a fight.
    bool spoke(const std::string& start) const {
        auto texts = speech->texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.starts_with(start); });
    }
    // The target decides what one tick does to the quest: 1 completes it with a single point,
    // while 1,000,000 leaves it open so that its progress can be read.
    void open_quest(std::int64_t target) {
        game_state["current_quest"] = {{"giver", "Fairy"},     {"giver_voice", "fairy"},
                                       {"description", "Pop"}, {"target", target},
                                       {"progress", 0},        {"reward", 4},
                                       {"type", "pop"}};
    }
};

// Where each idle event runs: every column is observed on the record after real ticks.
TEST_F(TickEventsTest, WhereEachEventRuns) {
    // new_quest describes the second tick of a row, the other results the first. status_checked
    // means that the time of the report was recorded, status_spoken that the report was also
    // heard.
    struct Row {
        const char* where;
        bool popping;
        const char* area;  // nullptr for the open world
        bool announce_flag;
        bool payout, quest_progress, feeding, battle, chest, new_quest, status_checked,
            status_spoken;
    };
    // A battle needs popping in the open world. The dungeon keeps payouts, quest progress and new
    // quests but has no feeding, chests or reports, and the palace gives no new quest of this
    // kind. Where the report is checked, it is spoken if the player is popping or the flag is on.
    const Row rows[] = {
        {"open world, popping", true, nullptr, false, true, true, true, true, true, true, true,
         true},
        {"open world, idle", false, nullptr, true, false, false, false, false, false, true, true,
         true},
        {"open world, idle, flag off", false, nullptr, false, false, false, false, false, false,
         true, true, false},
        {"dungeon", false, "dungeon", true, true, true, false, false, false, true, false, false},
        {"dungeon, popping", true, "dungeon", false, true, true, false, false, false, true, false,
         false},
        {"palace", false, "palace", false, true, false, true, false, true, false, true, false},
        {"palace, popping", true, "palace", false, true, false, true, false, true, false, true,
         true},
        {"palace, flag on", false, "palace", true, true, false, true, false, true, false, true,
         true},
        {"library", false, "library", false, true, false, true, false, true, true, true, false},
        {"library, popping", true, "library", false, true, false, true, false, true, true, true,
         true},
        {"library, flag on", false, "library", true, true, false, true, false, true, true, true,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        // Each row needs a fresh state, because some assertions read the mere presence of a key,
        // and a key left by the previous row would pass for an event.
        game_state = Json::object();
        initialize_game_state();
        speech->lines.clear();
        if (row.area) {
            game_state[row.area]["in_" + std::string(row.area)] = true;
        }
        game_state["announce_startup_status"] = row.announce_flag;
        // The palace's own quest and attack are not due, so they draw nothing here.
        game_state["palace"]["lastQuestTime"] = now_ms();
        game_state["palace"]["lastCombatTime"] = now_ms();
        game_state["dungeon"]["last_combat_time"] = now_ms();  // nor is the dungeon's fight
        game_state["pets"]["Wave Spirit"] = {{"level", 1}};
        // 5,000 bubbles cover the 1,000 that feeding one pet costs, so a false feeding column
        // comes from the place and not from a lack of bubbles.
        set_bubble_balance(5000);
        open_quest(1'000'000);
        game_state["last_quest_time"] = now_ms();
        // The queue follows the tick: the battle's draws come before the chest's, and the
        // library's roll comes before the chest's too, hence the push to the front.
        if (row.battle) {
            random->values = WON_BATTLE;
        }
        if (row.chest) {
            random->values.insert(random->values.end(), {0.0, 1, 3});  // a chest of 3 diamonds
        }
        if (row.area && std::string(row.area) == "library") {
            random->values.push_front(0.99);  // the library's artifact roll finds nothing
        }

        run_game_tick(row.popping);
        EXPECT_EQ(game_state.contains("weekly_bubbles"), row.payout);
        EXPECT_EQ(game_state["current_quest"]["progress"] == 1, row.quest_progress);
        EXPECT_EQ(game_state["rubies"] == 2, row.feeding);
        EXPECT_EQ(spoke("Fed your 1 pet 1,000 bubbles and earned 2 rubies!"), row.feeding);
        EXPECT_EQ(game_state.contains("last_combat_time"), row.battle);
        EXPECT_EQ(spoke("Combat alert! You're being attacked by Bubble Bandit!"), row.battle);
        EXPECT_EQ(game_state["diamonds"] == 3, row.chest);
        EXPECT_EQ(spoke("Treasure chest found! You got 3 diamonds!"), row.chest);
        EXPECT_EQ(game_state.contains("last_status_announcement"), row.status_checked);
        EXPECT_EQ(spoke("Status update!"), row.status_spoken);
        // An empty queue shows that the scripted events took all their draws and none was skipped
        // or cut short.
        EXPECT_TRUE(random->values.empty());

        // The second tick tests new quests: none is open and the last one lies ten minutes back,
        // whereas the first tick had an open quest and a last time of now.
        game_state["current_quest"] = nullptr;
        game_state["last_quest_time"] = now_ms() - TEN_MINUTES_MS;
        if (row.chest) {
            random->values.push_back(0.5);  // no chest this time
        }
        if (row.new_quest) {
            // Four draws make the quest; the third is the 20 bubbles of its target.
            random->values.insert(random->values.end(), {3, 0, 20, 2});
        }
        if (row.area && std::string(row.area) == "library") {
            random->values.push_front(0.99);  // the library's artifact roll finds nothing
        }
        run_game_tick(row.popping);
        EXPECT_EQ(game_state["current_quest"].is_object(), row.new_quest);
        EXPECT_EQ(spoke("New quest from Fairy: Pop 20 bubbles"), row.new_quest);
        EXPECT_TRUE(random->values.empty());
    }
}

TEST_F(TickEventsTest, OneTickSpeaksInTheTicksOrder) {
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    set_bubble_balance(999);  // the payout makes it 1,000: enough to feed
    open_quest(1);
    random->values = WON_BATTLE;
    // 0.0 finds a chest, 0 makes it bubbles and 250 is the amount.
    random->values.insert(random->values.end(), {0.0, 0, 250});
    run_game_tick(true);
    auto texts = speech->texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Quest complete! You earned 4 diamonds!");
    EXPECT_EQ(speech->lines[0].character, "fairy");
    EXPECT_EQ(texts[1], "Fed your 1 pet 1,000 bubbles and earned 2 rubies!");
    EXPECT_EQ(texts[2], "Using bubble_gun against Bubble Bandit! You deal 10 damage!");
    EXPECT_EQ(texts[3],
              "Combat alert! You're being attacked by Bubble Bandit! Your bubbles are mine! "
              "Victory! You stole 100 bubbles! Gained 1 combat XP! Combat level: 2.");
    EXPECT_EQ(speech->lines[3].character, "narrator");
    EXPECT_EQ(texts[4], "Treasure chest found! You got 250 bubbles!");
    // The report comes last and sums up the tick: 999 + 1 from the payout - 1,000 for feeding +
    // 100 stolen + 250 from the chest = 350 bubbles. The 4 diamonds come from the quest and the 2
    // rubies from feeding.
    EXPECT_TRUE(
        texts[5].starts_with("Status update! You have 350 bubbles, 4 diamonds, and 2 "
                             "rubies."))
        << texts[5];
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"cash", "cash"}));
    EXPECT_EQ(saves->auto_saves, 0) << "the tick itself never saves";
}

TEST_F(TickEventsTest, AChestFoundWithAnnouncementsOffIsGrantedSilently) {
    game_state["announce_treasure"] = false;
    // Setting both times to now keeps the report and new quests out of this tick, so the silence
    // comes from the treasure setting.
    game_state["last_status_announcement"] = now_ms();
    game_state["last_quest_time"] = now_ms();
    random->values = {0.0, 2, 3};
    run_game_tick(true);
    EXPECT_EQ(game_state["rubies"], 3);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_TRUE(sound->calls.empty());
}

TEST_F(TickEventsTest, WithoutTheSettingsChestsAndStatusReportsAreAnnounced) {
    // The keys are erased, not set to false: a missing setting counts as on for both.
    game_state.erase("announce_startup_status");
    game_state.erase("announce_treasure");
    game_state["last_quest_time"] = now_ms();
    run_game_tick(false);
    ASSERT_EQ(speech->lines.size(), 1u);
    EXPECT_TRUE(spoke("Status update!")) << "idle, with the setting absent";

    random->values = {0.0, 1, 3};
    run_game_tick(true);
    EXPECT_TRUE(spoke("Treasure chest found! You got 3 diamonds!"));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"cash"});
}

TEST_F(TickEventsTest, ADroppedStatusAnnouncementWaitsFiveMinutes) {
    game_state["announce_startup_status"] = false;
    game_state["last_quest_time"] = now_ms();
    // The report is due here, and its time is recorded although it is not spoken, so the five
    // minutes count from this tick.
    run_game_tick(false);
    EXPECT_TRUE(speech->lines.empty());
    clock->seconds += 299;
    random->values = {0.5};
    run_game_tick(true);
    EXPECT_TRUE(speech->lines.empty()) << "popping does not bring the dropped one back";
    // 299 + 1 = 300 seconds, the full interval. The 0.5 below is the chest roll of a popping tick,
    // and it misses.
    clock->seconds += 1;
    random->values = {0.5};
    run_game_tick(true);
    EXPECT_TRUE(spoke("Status update!"));
}

}  // namespace
}  // namespace glimmerfen
