/*
 * Checks how the library itself is raised to higher levels: what a level costs, how artifacts pay
 * for it, how the running upgrade is timed and how a bulk plan is worked out. Starting an upgrade
 * spends artifacts and writes the times and target into the library record; the level changes
 * later, when a check finds the end time reached. The tests share the game state's artifact list
 * and library record, and move the scripted clock by hand to pass the build time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_test_support.h"
#include "rules/library/artifacts.h"
#include "rules/library/library_upgrades.h"

namespace glimmerfen {
namespace {

using test::SpokenLine;

// Gives the tests a way to fill the artifact list by name and to read it back in order, since the
// order decides which artifacts are spent.
class LibraryUpgradeTest : public test::LibraryTest {
  protected:
    void hold(const std::vector<std::string>& names) {
        // Replaces whatever was held before. Repeated names give separate entries, and a name that
        // is not in the table adds nothing.
        game_state["artifacts"] = Json::array();
        for (const auto& name : names) {
            for (const auto& artifact : ARTIFACTS) {
                if (artifact.name == name) {
                    game_state["artifacts"].push_back(artifact_to_json(artifact));
                }
            }
        }
    }
    std::vector<std::string> held_names() {
        std::vector<std::string> names;
        for (const auto& artifact : game_state["artifacts"]) {
            names.push_back(artifact["name"]);
        }
        return names;
    }
};

TEST(LibraryUpgradeRequirements, FollowTheTableAndGrowByTenAndTenMinutesAboveTwenty) {
    struct Case {
        std::int64_t target;
        std::int64_t power;
        std::int64_t seconds;
    };
    // Above level 20 each level adds 10 power and 600 seconds to the 85 and 10800 of level 20.
    // Level 30 needs 85 + 10 * 10 = 185 power and 10800 + 10 * 600 = 16800 seconds; level 1000
    // needs 85 + 980 * 10 = 9885.
    const Case cases[] = {{2, 3, 300},      {3, 5, 600},         {4, 8, 1200},    {5, 12, 1800},
                          {6, 16, 2400},    {7, 20, 3000},       {8, 25, 3600},   {9, 30, 4200},
                          {10, 35, 4800},   {11, 40, 5400},      {12, 45, 6000},  {13, 50, 6600},
                          {14, 55, 7200},   {15, 60, 7800},      {16, 65, 8400},  {17, 70, 9000},
                          {18, 75, 9600},   {19, 80, 10200},     {20, 85, 10800}, {21, 95, 11400},
                          {30, 185, 16800}, {1000, 9885, 598800}};
    for (const auto& c : cases) {
        auto requirement = get_library_upgrade_requirements(c.target);
        ASSERT_TRUE(requirement) << c.target;
        EXPECT_EQ(requirement->power, c.power) << c.target;
        EXPECT_EQ(requirement->seconds, c.seconds) << c.target;
    }
    // Level 1 is where a library starts, so targets below 2 have no requirement, and callers must
    // test the result before reading it.
    EXPECT_FALSE(get_library_upgrade_requirements(1));
    EXPECT_FALSE(get_library_upgrade_requirements(-3));
}

// Levels 2 to 5 show round steps of 10%. From level 6 the texts fit 1 - 0.9^(level - 1), cut to a
// whole percent: 0.9^5 is about 0.590, which gives 41%. The text stops at 99%, even at level 1000.
TEST(LibraryUpgradeRequirements, TheSpeedTextKeepsItsTableThenTellsTheTrueGain) {
    const std::pair<std::int64_t, const char*> cases[] = {{2, "10%"},  {3, "20%"},   {4, "30%"},
                                                          {5, "40%"},  {6, "41%"},   {9, "57%"},
                                                          {20, "86%"}, {1000, "99%"}};
    for (const auto& [level, text] : cases) {
        EXPECT_EQ(time_reduction_text(level), text) << level;
    }
}

TEST_F(LibraryUpgradeTest, StartingSpendsArtifactsInListOrderWhereTheyFit) {
    struct Case {
        const char* what;
        std::vector<std::string> held;
        std::vector<std::string> left;
        const char* result;
        const char* spoken;
    };
    // Level 2 needs 3 power. An artifact is spent if its power fits into what is still needed, and
    // skipped otherwise. In the last case a cornerstone pays 2 and leaves 1; the orb has no
    // upgrade power, the second cornerstone's 2 is too much, the scroll's 1 closes the need, and
    // the gem is not touched.
    const Case cases[] = {
        {"three crystals, exactly enough",
         {"Wisdom Crystal", "Wisdom Crystal", "Wisdom Crystal"},
         {},
         "Library upgrade started! Using 3 artifacts, 5 minutes remaining.",
         "Library upgrade to level 2 has begun using Wisdom Crystal, Wisdom Crystal, Wisdom "
         "Crystal! This will take 5 minutes."},
        {"the second cornerstone is passed over",
         {"Library Cornerstone", "Library Cornerstone"},
         {"Library Cornerstone"},
         "Library upgrade started! Using 1 artifacts, 5 minutes remaining.",
         "Library upgrade to level 2 has begun using Library Cornerstone! This will take 5 "
         "minutes."},
        {"a crystal closes the need a cornerstone left",
         {"Library Cornerstone", "Orb of Power", "Library Cornerstone", "Ancient Scroll",
          "Mystic Gem"},
         {"Orb of Power", "Library Cornerstone", "Mystic Gem"},
         "Library upgrade started! Using 2 artifacts, 5 minutes remaining.",
         "Library upgrade to level 2 has begun using Library Cornerstone, Ancient Scroll! This "
         "will take 5 minutes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the record, so each case starts at level 1 with no upgrade running.
        game_state.erase("library");
        initialize_library();
        speech->lines.clear();
        hold(c.held);
        auto start = start_library_upgrade();
        EXPECT_TRUE(start.started);
        EXPECT_EQ(start.message, c.result);
        EXPECT_EQ(held_names(), c.left);
        EXPECT_EQ(speech->lines, (std::vector<SpokenLine>{{c.spoken, "narrator"}}));
        EXPECT_EQ(library()["upgrading"], true);
        EXPECT_EQ(library()["upgrade_start_time"], clock->seconds);
        EXPECT_EQ(library()["upgrade_end_time"], clock->seconds + 300);
        EXPECT_EQ(library()["target_level"], 2);
        // Starting leaves the level alone; it rises when the upgrade is checked after its end.
        EXPECT_EQ(library()["level"], 1);
    }
}

TEST_F(LibraryUpgradeTest, TooLittlePowerOrARunningUpgradeChangesNothing) {
    // Two crystals give 2 power and the orb gives none, one short of the 3 needed.
    hold({"Wisdom Crystal", "Wisdom Crystal", "Orb of Power"});
    // A copy of the whole state, so the comparison below also catches a change outside the library
    // record.
    Json before = game_state;
    auto refused = start_library_upgrade();
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.message, "Need 3 upgrade artifacts for level 2. You have 2 upgrade power.");
    EXPECT_EQ(game_state, before);

    hold({"Mystic Gem", "Mystic Gem", "Mystic Gem", "Mystic Gem", "Mystic Gem", "Mystic Gem"});
    ASSERT_TRUE(start_library_upgrade().started);
    // Of the 300 seconds, 119.3 are left, and the message drops the fraction.
    clock->seconds += 180.7;
    // Taken again, because the successful start changed the state.
    before = game_state;
    speech->lines.clear();
    auto running = start_library_upgrade();
    EXPECT_FALSE(running.started);
    EXPECT_EQ(running.message, "Library upgrade in progress... 119 seconds remaining.");
    EXPECT_EQ(game_state, before);
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LibraryUpgradeTest, TheCheckCountsDownThenRaisesTheLevel) {
    hold({"Wisdom Crystal", "Wisdom Crystal", "Wisdom Crystal"});
    start_library_upgrade();
    speech->lines.clear();
    EXPECT_EQ(check_library_upgrade().text, "Library upgrade in progress... 5m 0s remaining");
    // Leaves 61.5 seconds, told as 1m 1s with the fraction dropped.
    clock->seconds += 238.5;
    auto running = check_library_upgrade();
    EXPECT_EQ(running.state, LibraryUpgradeCheck::State::running);
    EXPECT_EQ(running.text, "Library upgrade in progress... 1m 1s remaining");
    EXPECT_TRUE(speech->lines.empty());

    // Brings the total to exactly 300 seconds; the upgrade is complete at its end time, not just
    // after it.
    clock->seconds += 61.5;
    auto done = check_library_upgrade();
    EXPECT_EQ(done.state, LibraryUpgradeCheck::State::completed);
    EXPECT_EQ(library()["level"], 2);
    EXPECT_EQ(library()["upgrading"], false);
    EXPECT_TRUE(library()["upgrade_start_time"].is_null());
    EXPECT_TRUE(library()["upgrade_end_time"].is_null());
    EXPECT_TRUE(library()["target_level"].is_null());
    EXPECT_EQ(speech->texts(), std::vector<std::string>{"Library upgrade complete! Your library "
                                                        "is now level 2. Spell learning time "
                                                        "reduced by 10%!"});
    // The finished upgrade was cleared from the record, so its completion is reported once.
    EXPECT_EQ(check_library_upgrade().state, LibraryUpgradeCheck::State::idle);
}

// The record has neither a start time nor a target level, but its end time has passed.
TEST_F(LibraryUpgradeTest, ADamagedUpgradeRecordStillReachesTheNextLevel) {
    set_level(4);
    library()["upgrading"] = true;
    library()["upgrade_end_time"] = clock->seconds - 1;
    check_library_upgrade();
    EXPECT_EQ(library()["level"], 5) << "no target level: the next one, not nothing";
    EXPECT_EQ(speech->texts().back(),
              "Library upgrade complete! Your library is now level 5. Spell learning time reduced "
              "by 40%!");
}

TEST_F(LibraryUpgradeTest, AnEndTimeBeyondTheBuildTimeIsBroughtBack) {
    library()["upgrading"] = true;
    library()["upgrade_start_time"] = clock->seconds;
    library()["upgrade_end_time"] = clock->seconds + 1e9;  // written under a wrong clock
    library()["target_level"] = 2;
    // The longest wait accepted for level 2 is its build time of 300 seconds, and both the refused
    // start and the check report it. Without that limit the upgrade would block others for 1e9
    // seconds.
    EXPECT_EQ(start_library_upgrade().message,
              "Library upgrade in progress... 300 seconds remaining.");
    EXPECT_EQ(check_library_upgrade().text, "Library upgrade in progress... 5m 0s remaining");
    clock->seconds += 300;
    EXPECT_EQ(check_library_upgrade().state, LibraryUpgradeCheck::State::completed);
    EXPECT_EQ(library()["level"], 2);
}

TEST_F(LibraryUpgradeTest, ThePlanCountsTheLevelsTheHeldPowerPaysInFull) {
    EXPECT_EQ(bulk_library_upgrade().message, "No library upgrade artifacts available.");
    // An artifact without upgrade power counts the same as holding none.
    hold({"Orb of Power"});
    EXPECT_EQ(bulk_library_upgrade().message, "No library upgrade artifacts available.");

    // Worth 1 + 2 + 1 = 4 power, while going from level 2 to 3 takes 5.
    hold({"Wisdom Crystal", "Library Cornerstone", "Wisdom Crystal"});
    set_level(2);
    auto short_of = bulk_library_upgrade();
    EXPECT_FALSE(short_of.plan);
    EXPECT_EQ(short_of.message, "Need 5 artifacts for next upgrade. You have 4 upgrade power.");

    set_level(1);
    // Their 4 power pays the 3 for level 2, and the remaining 1 does not reach the 5 for level 3.
    hold({"Library Cornerstone", "Library Cornerstone"});
    auto one = bulk_library_upgrade().plan;
    ASSERT_TRUE(one);
    EXPECT_EQ(one->levels, 1);
    // Counts power, not pieces: two artifacts are held here.
    EXPECT_EQ(one->artifacts_used, 3);
    EXPECT_EQ(one->time_text, "0h 5m 0s");

    // The hundred cornerstones below give 200 power. Levels 20 and 21 cost 85 + 95 = 180, and the
    // 20 left over cannot pay the 105 for level 22.
    set_level(19);
    game_state["artifacts"] = Json::array();
    for (int i = 0; i < 100; ++i) {
        game_state["artifacts"].push_back(artifact_to_json(ARTIFACTS[7]));  // cornerstones
    }
    auto two = bulk_library_upgrade().plan;
    ASSERT_TRUE(two);
    EXPECT_EQ(two->levels, 2);
    EXPECT_EQ(two->final_level, 21);
    EXPECT_EQ(two->artifacts_used, 180);
    EXPECT_EQ(two->total_time, 10800 + 11400);
    EXPECT_EQ(two->time_text, "6h 10m 0s");
    EXPECT_EQ(held_names().size(), 100u) << "a plan spends nothing";

    set_level(1);
    // One huge effect puts the held power far beyond the cost of 49 levels, so the plan ends at
    // its limit and not for lack of power.
    game_state["artifacts"][0]["effect"] = 1'000'000;
    auto capped = bulk_library_upgrade().plan;
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->levels, 49);
    EXPECT_EQ(capped->final_level, 50);
}

}  // namespace
}  // namespace glimmerfen
