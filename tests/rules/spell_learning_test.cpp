/*
 * Checks how spells are learned and upgraded in the library. The tests set the player's place, the
 * library level and the learned spells, script the random draws, move a fake clock by hand and
 * read the result from the JSON state, the spoken lines and the save counter. auto_learn_spells
 * starts a lesson when none is running, check_spell_learning ends one whose time has come, and
 * ending one inside the library starts the next in the same call. Learning times are kept in
 * seconds, like the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library_test_support.h"
#include "rules/library/spell_learning.h"
#include "rules/text/time_format.h"

namespace glimmerfen {
namespace {

using test::SpokenLine;
using Texts = std::vector<std::string>;

class SpellLearningTest : public test::LibraryTest {};

TEST(LibraryTimeFormat, SpeaksWholeMinutesHoursAndDaysInPlural) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Leftover seconds are dropped, so 645.7 is 10 minutes. 1,000,000 seconds leave 49,600 after
    // 11 days and 2,800 after 13 hours, which gives 46 minutes. Once a larger unit appears, the
    // smaller ones follow even at zero.
    const Case cases[] = {
        {0, "0 minutes"},
        {59, "0 minutes"},
        {60, "1 minutes"},
        {270, "4 minutes"},
        {300, "5 minutes"},
        {645.7, "10 minutes"},
        {3600, "1 hours 0 minutes"},
        {4800, "1 hours 20 minutes"},
        {86400, "1 days 0 hours 0 minutes"},
        {90061, "1 days 1 hours 1 minutes"},
        {1'000'000, "11 days 13 hours 46 minutes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library::format_time_remaining(c.seconds), c.text) << c.seconds;
    }
}

TEST(SpellDurations, ShrinkByTheLibraryLevelAndDoubleByTheUpgradeLevel) {
    EXPECT_DOUBLE_EQ(spell_learning_duration(300, 1), 300);
    // Each library level above the first multiplies the time by 0.9: level 2 gives 300 x 0.9 =
    // 270, and level 9 gives 1500 x 0.9^8, about 645.7.
    EXPECT_DOUBLE_EQ(spell_learning_duration(300, 2), 270);
    EXPECT_NEAR(spell_learning_duration(1500, 9), 645.7, 0.05);
    const double at_level_one[] = {300, 600, 1200, 2400};
    for (int u = 0; u < 4; ++u) {
        EXPECT_DOUBLE_EQ(spell_upgrade_duration(300, u, 1), at_level_one[u]) << u;
    }
    EXPECT_DOUBLE_EQ(spell_upgrade_duration(900, 1, 3), 900 * 2 * 0.81);
}

TEST_F(SpellLearningTest, AMageStartsFireballFasterInABetterLibrary) {
    struct Case {
        std::int64_t level;
        double seconds;
        const char* spoken;
    };
    // At level 2 the lesson lasts 270 seconds, spoken as 4 minutes; the stored end time keeps the
    // 30 seconds that the words drop.
    const Case cases[] = {{1, 300, "5 minutes"}, {2, 270, "4 minutes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A lesson left from the previous case would just be checked and no new one started, so
        // both the learned spells and the running lesson are cleared.
        game_state["learned_spells"] = Json::array();
        set_level(c.level);
        library()["learning_spell"] = nullptr;
        go_inside();
        speech->lines.clear();

        EXPECT_EQ(auto_learn_spells(), "Learning Fireball with Archmage Kael...");
        EXPECT_EQ(library()["learning_spell"], spell_to_json(MAGE_SPELLS[0]));
        EXPECT_EQ(library()["learning_start_time"], clock->seconds);
        EXPECT_DOUBLE_EQ(library()["learning_end_time"].get<double>(), clock->seconds + c.seconds);
        std::string lesson = std::string(
                                 "I am Archmage Kael. I will teach you Fireball, a common "
                                 "fire spell. This will take ") +
                             c.spoken + " to master.";
        EXPECT_EQ(speech->lines, (std::vector<SpokenLine>{{lesson, "Joey"}}));
    }
}

TEST_F(SpellLearningTest, NothingStartsOutsideOrForAWeaponUser) {
    EXPECT_EQ(auto_learn_spells(), std::nullopt);
    go_inside();
    // The first call fails because of the place, this second one because of the class alone.
    game_state["player_class"] = "weapon_user";
    EXPECT_EQ(auto_learn_spells(), std::nullopt);
    EXPECT_TRUE(library()["learning_spell"].is_null());
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(SpellLearningTest, ACompletionSpeaksSavesOnceAndTheNextTrainerSpeaksAtOnce) {
    go_inside();
    auto_learn_spells();
    speech->lines.clear();
    // 299.9 and then 0.1 seconds add up to the 300 that Fireball takes at level 1, so the lesson
    // is checked just before its end and at it.
    clock->seconds += 299.9;
    EXPECT_EQ(check_spell_learning(), std::nullopt);
    EXPECT_EQ(auto_learn_spells(), std::nullopt) << "a running training only gets checked";
    EXPECT_TRUE(speech->lines.empty());

    clock->seconds += 0.1;
    // Taken before the check, because the check moves the clock itself: the pause before the next
    // lesson adds the 0.2 seconds expected below.
    double finished_at = clock->seconds;
    EXPECT_EQ(check_spell_learning(), "Learned Fireball!");
    EXPECT_EQ(
        speech->lines,
        (std::vector<SpokenLine>{
            {"Congratulations! You have learned Fireball! This common fire spell deals 60 "
             "damage.",
             "narrator"},
            {"I am Archmage Kael. I will teach you Meteor, a rare fire spell. This will take 15 "
             "minutes to master.",
             "Joey"}}));
    // Starting Meteor in the same call adds no second save.
    EXPECT_EQ(saves->saves, 1);
    EXPECT_EQ(saves->auto_saves, 0);
    Json fireball = spell_to_json(MAGE_SPELLS[0]);
    fireball["upgrade_level"] = 0;
    EXPECT_EQ(game_state["learned_spells"], Json::array({fireball}));
    EXPECT_EQ(library()["learning_spell"]["name"], "Meteor");
    EXPECT_DOUBLE_EQ(library()["learning_start_time"].get<double>(), finished_at + 0.2)
        << "the next lesson starts after the pause";
}

TEST_F(SpellLearningTest, ATrainingFinishedOutsideStartsNoNextOne) {
    // The end time already lies in the past and the player was never sent inside, so the check
    // completes Fireball and stops there.
    train("Fireball", -5);
    EXPECT_EQ(check_spell_learning(), "Learned Fireball!");
    EXPECT_TRUE(library()["learning_spell"].is_null());
    EXPECT_TRUE(library()["learning_end_time"].is_null());
    EXPECT_EQ(speech->texts().size(), 1u);
    EXPECT_EQ(saves->saves, 1);
}

TEST_F(SpellLearningTest, LegendarySpellsWaitForLevelNineThenComeBeforeUpgrades) {
    go_inside();
    set_level(8);
    // With the non-legendary spells known and level 8 too low for the legendary ones, an upgrade
    // is what remains.
    learn(test::NON_LEGENDARY_MAGE_SPELLS);
    random->values = {0};  // Archmage Kael: Fireball and Meteor are both level 0
    EXPECT_EQ(auto_learn_spells(), "Upgrading Fireball to level 1");
    // One draw from 0 to 2 picks the trainer; the tie between the trainer's spells goes to
    // Fireball, the first, without a draw.
    EXPECT_EQ(random->int_bounds_asked,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 2}}));

    set_level(9);
    clock->seconds = library()["learning_end_time"].get<double>();
    speech->lines.clear();
    // This call finishes the upgrade and returns its text, while the next lesson shows in the
    // state and the speech. More upgrades are possible, yet Time Warp comes first.
    EXPECT_EQ(auto_learn_spells(), "Upgraded Fireball to level 1!");
    EXPECT_EQ(library()["learning_spell"]["name"], "Time Warp");
    EXPECT_EQ(speech->lines.back(),
              (SpokenLine{"I am Sorcerer Vex. I will teach you Time Warp, a legendary arcane "
                          "spell. This will take 8 minutes to master.",
                          "Justin"}));
}

TEST_F(SpellLearningTest, AnUpgradeTrainsTheTrainersLowestSpellFromItsDamageAtTheStart) {
    go_inside();
    set_level(3);
    learn(test::NON_LEGENDARY_MAGE_SPELLS);
    // Meteor is set one level below Fireball, so the choice rests on the upgrade level and not on
    // the order of the list.
    learned(0)["upgrade_level"] = 2;  // Fireball
    learned(0)["damage"] = 90;
    learned(1)["upgrade_level"] = 1;  // Meteor
    learned(1)["damage"] = 90;
    random->values = {0};  // Archmage Kael teaches Fireball and Meteor
    EXPECT_EQ(auto_learn_spells(), "Upgrading Meteor to level 2");
    // 900 seconds for Meteor, doubled once for its current level 1 and cut twice by 0.9 for
    // library level 3: 1,458 seconds, spoken as 24 minutes.
    double duration = 900 * 2 * 0.81;
    EXPECT_DOUBLE_EQ(library()["learning_end_time"].get<double>(), clock->seconds + duration);
    // The training holds a copy of the spell as it was at the start, damage 90 included, plus two
    // keys that mark it as an upgrade.
    Json expected = learned(1);
    expected["upgrading"] = true;
    expected["target_upgrade"] = 2;
    EXPECT_EQ(library()["learning_spell"], expected);
    EXPECT_EQ(speech->lines.back(),
              (SpokenLine{"I am Archmage Kael. Let me enhance your Meteor to level 2. This "
                          "advanced training will take 24 minutes.",
                          "Joey"}));

    // The result is worked out from the copy's 90 and replaces the 100 set here; counting from the
    // current value would give 120, not 110.
    learned(1)["damage"] = 100;  // a duel win during the training
    clock->seconds += duration;
    speech->lines.clear();
    random->values = {2};  // the next upgrade: Sorcerer Vex
    EXPECT_EQ(check_spell_learning(), "Upgraded Meteor to level 2!");
    EXPECT_EQ(learned(1)["damage"], 110) << "90 when the training began, + 10 x 2";
    EXPECT_EQ(learned(1)["upgrade_level"], 2);
    EXPECT_FALSE(learned(1).contains("upgrading"));
    EXPECT_EQ(speech->texts().front(),
              "Excellent! Your Meteor has been upgraded to level 2! Damage increased to 110.");
    EXPECT_EQ(library()["learning_spell"]["name"], "Lightning Bolt");
    EXPECT_EQ(saves->saves, 1);
}

TEST_F(SpellLearningTest, ATrainerWhoTeachesNoneOfTheLearnedSpellsStartsNothing) {
    game_state["player_class"] = "cleric";
    go_inside();
    learn({"Holy Smite"});
    // The first trainer does not teach Holy Smite, so that call ends after one draw instead of
    // trying another trainer; the second call uses the second draw.
    random->values = {1, 0};  // Sister Miriel, then Master Eldrin
    EXPECT_EQ(start_spell_upgrade(), std::nullopt);
    EXPECT_TRUE(library()["learning_spell"].is_null());
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(start_spell_upgrade(), "Upgrading Holy Smite to level 1");
    EXPECT_EQ(speech->lines.back().character, "Matthew");
}

TEST_F(SpellLearningTest, AnUpgradeOfASpellNoLongerKnownJustEnds) {
    go_inside();
    learn(test::NON_LEGENDARY_MAGE_SPELLS);
    random->values = {0};
    auto_learn_spells();
    game_state["learned_spells"] = Json::array();  // the class changed during the training
    clock->seconds += 10'000;
    speech->lines.clear();
    // The finished upgrade finds no spell to raise, so it reports nothing and adds nothing back,
    // but it still saves and makes way for a first Fireball lesson.
    EXPECT_EQ(check_spell_learning(), std::nullopt);
    EXPECT_EQ(game_state["learned_spells"], Json::array());
    EXPECT_EQ(library()["learning_spell"]["name"], "Fireball") << "the new class starts afresh";
    EXPECT_EQ(saves->saves, 1);
}

TEST_F(SpellLearningTest, CancellingLosesTheTraining) {
    // With nothing in training, cancelling is silent.
    cancel_spell_learning();
    EXPECT_TRUE(speech->lines.empty());
    train("Fireball", 10);
    cancel_spell_learning();
    EXPECT_EQ(speech->lines,
              (std::vector<SpokenLine>{
                  {"You stopped learning Fireball. Your progress has been lost.", "narrator"}}));
    EXPECT_TRUE(library()["learning_spell"].is_null());
    EXPECT_TRUE(library()["learning_start_time"].is_null());
    EXPECT_TRUE(library()["learning_end_time"].is_null());
    EXPECT_EQ(saves->saves, 0);
}

}  // namespace
}  // namespace glimmerfen
