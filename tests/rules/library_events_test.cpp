/*
 * Runs the automatic library pass on a scripted clock and scripted random draws, and checks what
 * it returns, speaks and stores. A pass looks at a running library upgrade, then at the lesson,
 * then rolls for an artifact and last considers a duel; a newly learned spell ends it early. The
 * draws are used up in that order, so adding, dropping or moving one in the rules changes the
 * meaning of the values after it. The later fixture drives the same pass through a whole game
 * tick, which also decides which of the returned texts the narrator reads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "library_test_support.h"
#include "rules/game_tick.h"
#include "rules/library/artifacts.h"
#include "rules/library/library_duel.h"
#include "rules/library/library_events.h"
#include "rules/library/library_upgrades.h"

namespace glimmerfen {
namespace {

using test::SpokenLine;
using Texts = std::vector<std::string>;
using Lines = std::vector<SpokenLine>;

// Starts each test inside the library with no lesson, no learned spell and no stored duel time.
// The helpers then make single steps of the pass due or hold them back.
class LibraryEventsTest : public test::LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        go_inside();
    }
    // A lesson that is not yet due, so the pass's own learning step stays quiet.
    void keep_training() { train("Blizzard", 100); }
    // A duel becomes due 600 seconds after the stored time, so storing the present moment holds it
    // back.
    void no_duel_due() { library()["last_combat_time"] = clock->seconds; }
    // Writes the upgrade record by hand instead of starting an upgrade, so no artifacts are needed
    // and nothing is spoken. The target fits the fresh library, which is at level 1.
    void upgrade_running(double seconds_left) {
        library()["upgrading"] = true;
        library()["upgrade_start_time"] = clock->seconds;
        library()["upgrade_end_time"] = clock->seconds + seconds_left;
        library()["target_level"] = 2;
    }
    // The learned spell at `index`, in training for its next upgrade level.
    void upgrade_due(std::size_t index) {
        // Works on a copy, so the learned entry keeps its old upgrade level until the pass
        // finishes the training.
        Json training = learned(index);
        training["upgrading"] = true;
        training["target_upgrade"] = read_int(training, "upgrade_level", 0) + 1;
        library()["learning_spell"] = training;
        library()["learning_start_time"] = clock->seconds - 300;
        // Ended one second ago, so the next pass finds the training due.
        library()["learning_end_time"] = clock->seconds - 1;
    }
};

TEST_F(LibraryEventsTest, NothingHappensOutside) {
    game_state["library"]["in_library"] = false;
    // The lesson is overdue, so finding it still there afterwards shows that the pass was skipped,
    // not merely that nothing was due.
    train("Fireball", -1);
    EXPECT_EQ(auto_library_events(), std::nullopt);
    EXPECT_FALSE(library()["learning_spell"].is_null());
    EXPECT_EQ(find_artifact(), std::nullopt);
    EXPECT_EQ(library_combat_encounter(), std::nullopt);
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LibraryEventsTest, ANewSpellEndsThePassBeforeArtifactsAndDuels) {
    // An upgrade is running, a lesson is overdue, and a missing duel time counts as a duel being
    // due. The single draw goes to the upgrade's progress text, and 0.5 is not below its limit of
    // 0.3.
    upgrade_running(200);
    train("Fireball", -1);
    random->values = {0.5};  // the upgrade's progress text is not drawn
    EXPECT_EQ(auto_library_events(), (Texts{"Learned Fireball!"}));
    EXPECT_FALSE(library().contains("last_combat_time")) << "no duel this second";
    EXPECT_EQ(library()["learning_spell"]["name"], "Meteor");
}

TEST_F(LibraryEventsTest, AFinishedUpgradeIsAddedAndThePassGoesOn) {
    // With these seven spells learned, the pass goes on to upgrade known spells instead of
    // teaching another.
    learn(test::NON_LEGENDARY_MAGE_SPELLS);
    upgrade_due(0);
    no_duel_due();
    random->values = {1, 0.5};  // the next upgrade's trainer (Wizard Jaina), the artifact roll
    // The artifact roll of 0.5 is not below the basic chance of 0.1, so the upgrade stays the one
    // event of this pass.
    EXPECT_EQ(auto_library_events(), (Texts{"Upgraded Fireball to level 1!"}));
    EXPECT_EQ(library()["learning_spell"]["name"], "Ice Lance");
}

TEST_F(LibraryEventsTest, AnUpgradeInProgressIsToldOneTimeInThree) {
    keep_training();
    no_duel_due();
    upgrade_running(61);
    // The first draw decides on the progress text, told below 0.3; the second is the artifact
    // roll, which 0.99 fails.
    random->values = {0.29, 0.99};
    EXPECT_EQ(auto_library_events(), (Texts{"Library upgrade in progress... 1m 1s remaining"}));
    random->values = {0.3, 0.99};
    EXPECT_EQ(auto_library_events(), std::nullopt);
    // The upgrade is now due, while the 100-second lesson still has 39 seconds left. A completed
    // upgrade takes no progress draw, so one value for the artifact roll is enough.
    clock->seconds += 61;
    random->values = {0.99};
    EXPECT_EQ(auto_library_events(), std::nullopt) << "a completion is spoken by the check only";
    EXPECT_EQ(library()["level"], 2);
}

TEST_F(LibraryEventsTest, TheArtifactChanceGrowsWithTheQuestEnhancerPastOne) {
    struct Case {
        std::int64_t enhancer;
        double draw;
        bool found;
    };
    // The chance is 0.1 plus 0.05 per enhancer level, and a draw must be strictly below it. At
    // level 0, 0.0999 finds something and 0.1 does not; at level 1 the edge is 0.15. Level 20
    // gives 1.1, so even 0.9999 succeeds.
    const Case cases[] = {{0, 0.0999, true},
                          {0, 0.1, false},
                          {1, 0.1499, true},
                          {1, 0.1501, false},
                          {20, 0.9999, true}};
    keep_training();
    no_duel_due();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enhancer);
        game_state["quest_enhancer_level"] = c.enhancer;
        // Reset for each case, so a balance of 1000 can come from this case's find alone.
        set_bubble_balance(0);
        random->values = {c.draw};
        // Passing the pass's own roll leads into find_artifact, which rolls again (0.0 is below
        // its limit of 0.3) and then draws the index. A failed first roll takes no further draws.
        if (c.found) {
            random->values.insert(random->values.end(), {0.0, 9});  // a Bubble Stone
        }
        auto events = auto_library_events();
        EXPECT_EQ(events.has_value(), c.found);
        EXPECT_EQ(get_bubble_balance(), c.found ? 1000 : 0);
    }
}

TEST_F(LibraryEventsTest, EveryArtifactTakesItsEffect) {
    // The numbers are totals after the find, not gains, counted from the starting 5, 5, 0.1 and
    // 10. The last one is the length of the artifact list: 1 for an artifact kept for the library,
    // 0 for one that takes effect at once.
    struct Case {
        const char* ending;
        std::int64_t damage_bonus, accuracy_bonus;
        double pet_bonus;
        std::int64_t bubbles;
        std::size_t held;
    };
    const char* keep = " This can be used to upgrade the library.";
    const Case cases[] = {
        {" Your spell accuracy increased by 10%!", 5, 15, 0.1, 10, 0},
        {" Your spell damage increased by 15!", 20, 5, 0.1, 10, 0},
        {" Your spell accuracy increased by 20%!", 5, 25, 0.1, 10, 0},
        {" Your spell damage increased by 25!", 30, 5, 0.1, 10, 0},
        {keep, 5, 5, 0.1, 10, 1},
        {keep, 5, 5, 0.1, 10, 1},
        {keep, 5, 5, 0.1, 10, 1},
        {keep, 5, 5, 0.1, 10, 1},
        {" Your pet efficiency increased by 10%!", 5, 5, 0.2, 10, 0},
        {" You gained 1000 bubbles!", 5, 5, 0.1, 1010, 0},
    };
    // Row i describes ARTIFACTS[i], and i is also the scripted index draw, so the rows must stay
    // in the table's order.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const ArtifactInfo& artifact = ARTIFACTS[i];
        SCOPED_TRACE(std::string(artifact.name));
        // With the list gone, a kept artifact has to create it. For the others the missing entry
        // reads as null, whose size is 0.
        game_state.erase("artifacts");
        game_state["spell_damage_bonus"] = 5;
        game_state["spell_accuracy_bonus"] = 5;
        game_state["pet_boost_bonus"] = 0.1;
        set_bubble_balance(10);
        speech->lines.clear();
        saves->saves = 0;
        // The first value passes the find roll just under its limit of 0.3; the second picks the
        // artifact.
        random->values = {0.2999, static_cast<double>(i)};

        EXPECT_EQ(find_artifact(), "Found " + std::string(artifact.name) + " (" +
                                       std::string(artifact.rarity) + ")!");
        EXPECT_EQ(speech->lines, (Lines{{std::string(artifact.funny_event) + " You found a " +
                                             std::string(artifact.name) + "!" + c.ending,
                                         "narrator"}}));
        EXPECT_EQ(game_state["spell_damage_bonus"], c.damage_bonus);
        EXPECT_EQ(game_state["spell_accuracy_bonus"], c.accuracy_bonus);
        EXPECT_DOUBLE_EQ(game_state["pet_boost_bonus"].get<double>(), c.pet_bonus);
        EXPECT_EQ(get_bubble_balance(), c.bubbles);
        ASSERT_EQ(game_state["artifacts"].size(), c.held);
        if (c.held) {
            EXPECT_EQ(game_state["artifacts"][0], artifact_to_json(artifact));
        }
        EXPECT_EQ(saves->saves, 1);
    }
    // JSON numbers compare equal as 2 and 2.0, so the stored type needs the separate check below.
    EXPECT_EQ(artifact_to_json(ARTIFACTS[7])["effect"], 2);
    EXPECT_TRUE(artifact_to_json(ARTIFACTS[7])["effect"].is_number_integer());
}

TEST_F(LibraryEventsTest, WithAnnouncementsOffAFindIsSilentButKept) {
    game_state["announce_library_events"] = false;
    // A failed roll stops before the index draw, so one value is enough.
    random->values = {0.3};
    EXPECT_EQ(find_artifact(), std::nullopt) << "0.3 is not below 0.3";
    random->values = {0.0, 1};
    EXPECT_EQ(find_artifact(), "Found Orb of Power (uncommon)!");
    // No damage bonus was set before, so it counts from 0 and the artifact's 15 is the whole
    // total.
    EXPECT_EQ(game_state["spell_damage_bonus"], 15);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_FALSE(is_important_library_event("Found Orb of Power (uncommon)!"));
}

TEST_F(LibraryEventsTest, ADuelIsWonOnlyAboveTheOpponentsStrength) {
    // Both damage lists follow the order of learning. A boosted index of -1 marks a lost duel,
    // which draws no spell to strengthen.
    struct Case {
        std::int64_t combat_level, combat_xp;
        std::vector<std::int64_t> damages;  // of Fireball, Ice Lance
        double opponent, boosted;           // drawn indexes
        std::optional<std::string> result;
        Lines spoken;
        std::vector<std::int64_t> damages_after;
        std::int64_t level_after, xp_after;
    };
    // At level 3 the opponent's strength is 60, so a hit of 60 loses and 61 wins. The third case
    // levels up: 95 + 10 = 105 XP, less the 100 needed at level 1, leaves 5. It strikes with
    // Fireball but strengthens Ice Lance, because the boosted spell is a draw of its own.
    const Case cases[] = {
        {3,
         0,
         {60, 55},
         0,
         -1,
         std::nullopt,
         {{"I am Rogue Mage, level 3 spellcaster. Face me in magical combat!", "Matthew"},
          {"Your Fireball strikes Rogue Mage for 60 damage!", "narrator"},
          {"You have been defeated. Train more and return when you are stronger.", "Matthew"}},
         {60, 55},
         3,
         0},
        {3,
         0,
         {61, 55},
         0,
         0,
         "Victory! Fireball +5 damage, +10 XP",
         {{"I am Rogue Mage, level 3 spellcaster. Face me in magical combat!", "Matthew"},
          {"Your Fireball strikes Rogue Mage for 61 damage!", "narrator"},
          {"You have defeated me! Your Fireball spell grows stronger by 5 damage. Gained 10 "
           "combat XP. Combat level: 3 (10/300 XP).",
           "Matthew"}},
         {66, 55},
         3,
         10},
        {1,
         95,
         {60, 55},
         1,
         1,
         "Victory! Ice Lance +8 damage, +10 XP",
         {{"I am Dark Cleric, level 1 spellcaster. Face me in magical combat!", "Brian"},
          {"Your Fireball strikes Dark Cleric for 60 damage!", "narrator"},
          {"You have defeated me! Your Ice Lance spell grows stronger by 8 damage. Gained 10 "
           "combat XP and leveled up! Combat level: 2.",
           "Brian"}},
         {60, 63},
         2,
         5},
    };
    keep_training();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damages[0]);
        game_state["learned_spells"] = Json::array();
        learn({"Fireball", "Ice Lance"});
        learned(0)["damage"] = c.damages[0];
        learned(1)["damage"] = c.damages[1];
        game_state["combat_level"] = c.combat_level;
        game_state["combat_xp"] = c.combat_xp;
        // A missing time makes a duel due at once. The clock stands still in this loop, so the
        // time stored by one case would otherwise block the duel of the next.
        library().erase("last_combat_time");
        speech->lines.clear();
        // The artifact roll, the opponent, the hit, the hit's text, the boosted spell.
        random->values = {0.99, c.opponent, 0.0, 0};
        if (c.boosted >= 0) {
            random->values.push_back(c.boosted);
        }

        auto events = auto_library_events();
        EXPECT_EQ(events.has_value(), c.result.has_value());
        if (c.result) {
            EXPECT_EQ(*events, Texts{*c.result});
        }
        EXPECT_EQ(speech->lines, c.spoken);
        EXPECT_EQ(learned(0)["damage"], c.damages_after[0]);
        EXPECT_EQ(learned(1)["damage"], c.damages_after[1]);
        EXPECT_EQ(game_state["combat_level"], c.level_after);
        EXPECT_EQ(game_state["combat_xp"], c.xp_after);
        EXPECT_EQ(library()["last_combat_time"], clock->seconds);
    }
}

TEST_F(LibraryEventsTest, DuelsComeTenMinutesApartAndOnlyWithASpell) {
    keep_training();
    // The duel is long overdue, so the lack of a spell is what prevents it. The stored time stays
    // as it was, which means that the skipped duel does not start a new wait.
    library()["last_combat_time"] = clock->seconds - 10'000;
    random->values = {0.99};
    EXPECT_EQ(auto_library_events(), std::nullopt) << "no spell learned, no duel";
    EXPECT_EQ(library()["last_combat_time"], clock->seconds - 10'000);

    learn({"Fireball"});
    // At 599.9 seconds the duel is still held back and the pass takes just the artifact roll. The
    // 0.1 added below makes it 600, where the duel is due.
    library()["last_combat_time"] = clock->seconds - 599.9;
    random->values = {0.99};
    auto_library_events();
    clock->seconds += 0.1;
    random->values = {0.99, 4, 0.95, 0};  // Shadow Witch; the spell misses
    EXPECT_EQ(auto_library_events(), std::nullopt);
    EXPECT_EQ(library()["last_combat_time"], clock->seconds) << "a lost duel counts as well";
    EXPECT_EQ(speech->texts().back(),
              "You have been defeated. Train more and return when you are stronger.");
}

// The wording decides, without regard to upper or lower case. Learned and Upgraded count, while
// Learning, Upgrading and an upgrade in progress do not, so rewording an event can change whether
// it is heard with announcements off.
TEST(LibraryEventWords, LearningUpgradesAndDuelsAreImportant) {
    const std::pair<const char*, bool> cases[] = {
        {"Learned Fireball!", true},
        {"Upgraded Fireball to level 2!", true},
        {"Victory! Fireball +5 damage, +10 XP", true},
        {"You were DEFEATED", true},
        {"Magical combat", true},
        {"All spells ready", true},
        {"Found Orb of Power (uncommon)!", false},
        {"Learning Fireball with Archmage Kael...", false},
        {"Upgrading Fireball to level 1", false},
        {"Library upgrade in progress... 1m 1s remaining", false},
    };
    for (const auto& [text, important] : cases) {
        EXPECT_EQ(is_important_library_event(text), important) << text;
    }
}

// Adds the general game state that a full tick needs to the library prepared by the base fixture,
// with the player still inside.
class LibraryTickTest : public LibraryEventsTest {
  protected:
    void SetUp() override {
        LibraryEventsTest::SetUp();
        initialize_game_state();
        // Neither a village quest nor a status report is due during these ticks.
        game_state["last_quest_time"] = clock->seconds * 1000.0;
        // This time and the one above are stored in milliseconds, unlike the library's own times,
        // which are in seconds.
        game_state["last_status_announcement"] = clock->seconds * 1000.0;
    }
};

TEST_F(LibraryTickTest, TheTickSpeaksImportantEventsAlwaysAndTheRestOnlyWhenAnnounced) {
    // The same draws serve both rounds, because the setting mutes texts but skips no step and no
    // roll.
    for (bool announce : {true, false}) {
        SCOPED_TRACE(announce);
        game_state["announce_library_events"] = announce;
        // Learned afresh, since the first round raised Fireball to upgrade level 1.
        game_state["learned_spells"] = Json::array();
        learn(test::NON_LEGENDARY_MAGE_SPELLS);
        upgrade_due(0);
        upgrade_running(300);
        no_duel_due();
        speech->lines.clear();
        // Progress told; the next upgrade's trainer; a Bubble Stone; no treasure chest.
        random->values = {0.0, 1, 0.0, 0.0, 9, 0.99};
        // The two neighbouring 0.0 values above are the pass's artifact roll and the second roll
        // inside find_artifact.
        run_game_tick(false);

        Texts narrated;
        for (const auto& line : speech->lines) {
            if (line.character == "narrator") {
                narrated.push_back(line.text);
            }
        }
        // Spoken while the pass runs, whereas the tick reads the returned texts afterwards. That
        // is why the find is told in full before the progress line, although the progress was
        // drawn first.
        Texts expected{
            "Excellent! Your Fireball has been upgraded to level 1! Damage increased "
            "to 70."};
        if (announce) {
            expected.push_back(std::string(ARTIFACTS[9].funny_event) +
                               " You found a Bubble Stone! You gained 1000 bubbles!");
            expected.push_back("Library upgrade in progress... 5m 0s remaining");
        }
        // An important event, so it is spoken in both rounds.
        expected.push_back("Upgraded Fireball to level 1!");
        if (announce) {
            expected.push_back("Found Bubble Stone (rare)!");
        }
        EXPECT_EQ(narrated, expected);
    }
}

TEST_F(LibraryTickTest, LibraryEventsAreAnnouncedUnlessThePlayerTurnedThemOff) {
    // The start of a lesson is not an important event, so hearing it shows that a missing setting
    // counts as on.
    game_state.erase("announce_library_events");
    random->values = {0.99, 0.99};  // no artifact, no treasure chest
    run_game_tick(false);
    EXPECT_EQ(speech->lines.back(),
              (SpokenLine{"Learning Fireball with Archmage Kael...", "narrator"}));
}

// A speech channel that fails on every use, to send an exception out of the middle of the pass.
class ThrowingSpeech : public Speech {
  public:
    void speak(const std::string&, const std::string&) override {
        throw std::runtime_error("speech channel closed");
    }
};

TEST_F(LibraryTickTest, AFailingPassIsLoggedAndTheTickGoesOn) {
    // With no lesson running, the pass starts one and has to speak, which throws.
    install_speech(std::make_unique<ThrowingSpeech>());
    // The recording speech is no longer the installed one, so the fixture's handle to it is
    // cleared.
    speech = nullptr;
    random->values = {0.99, 0.99};  // no artifact, no treasure chest
    run_game_tick(false);
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("] Exception in library events: speech channel closed")) << log[0];
    EXPECT_EQ(game_state["weekly_bubbles"], 1) << "the payout still came";
}

}  // namespace
}  // namespace glimmerfen
