/*
 * Checks what a player meets on entering and leaving the library and on asking for its status.
 * Entering sets the inside flag, starts the music and begins a lesson if none is running; leaving
 * undoes this and drops the lesson. The status is more than a read: it can finish a due lesson,
 * start the next one and save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_test_support.h"
#include "rules/library/artifacts.h"
#include "rules/library/library_visits.h"

namespace glimmerfen {
namespace {

using test::SpokenLine;
using Lines = std::vector<SpokenLine>;

// Adds nothing to the shared fixture, so each test begins outside the library.
class LibraryVisitTest : public test::LibraryTest {};

TEST_F(LibraryVisitTest, EnteringWelcomesPlaysTheMusicAndStartsALesson) {
    struct Case {
        std::int64_t level;
        const char* welcome;
        const char* lesson;
    };
    // Level 1 has no speed-up, so the welcome leaves that sentence out. At level 3 the same lesson
    // drops from 5 minutes to 4.
    const Case cases[] = {
        {1,
         "Welcome to the Library! This is a level 1 library. Spells will be learned "
         "automatically while you stay here.",
         "I am Archmage Kael. I will teach you Fireball, a common fire spell. This will take 5 "
         "minutes to master."},
        {3,
         "Welcome to the Library! This is a level 3 library. Spell learning is 20% faster here. "
         "Spells will be learned automatically while you stay here.",
         "I am Archmage Kael. I will teach you Fireball, a common fire spell. This will take 4 "
         "minutes to master."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        game_state["library"]["in_library"] = false;
        // The first case leaves a lesson running, which would keep the second from starting its
        // own.
        library()["learning_spell"] = nullptr;
        set_level(c.level);
        speech->lines.clear();
        sound->calls.clear();
        enter_library();
        EXPECT_EQ(library()["in_library"], true);
        EXPECT_EQ(sound->calls, std::vector<std::string>{"music:library_with_bubbles"});
        EXPECT_EQ(speech->lines, (Lines{{c.welcome, "narrator"},
                                        {c.lesson, "Joey"},
                                        {"Learning Fireball with Archmage Kael...", "narrator"}}));
    }
}

TEST_F(LibraryVisitTest, EnteringWithALessonRunningStartsNoOther) {
    train("Meteor", -30);  // ended while the game was closed
    enter_library();
    // Entering does not finish the overdue lesson; it stays in the record and nothing is saved.
    ASSERT_EQ(speech->lines.size(), 1u) << "only the welcome";
    EXPECT_EQ(library()["learning_spell"]["name"], "Meteor");
    EXPECT_EQ(saves->saves, 0);
}

TEST_F(LibraryVisitTest, LeavingCancelsTheLessonAndStopsTheMusic) {
    leave_library();
    EXPECT_TRUE(speech->lines.empty()) << "not inside: nothing";
    EXPECT_TRUE(sound->calls.empty());

    enter_library();
    // Ten seconds short of the 300 the lesson takes, so nearly all of the progress is lost.
    clock->seconds += 290;
    speech->lines.clear();
    sound->calls.clear();
    leave_library();
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{
                                   "You stopped learning Fireball. Your progress has been lost.",
                                   "You leave the library and return to the main area."}));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"stop_music"});
    EXPECT_EQ(library()["in_library"], false);
    EXPECT_TRUE(library()["learning_spell"].is_null());

    speech->lines.clear();
    // Sets just the flag, so there is no lesson to cancel and the first of the two lines is not
    // spoken.
    go_inside();
    leave_library();
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"You leave the library and return to the main area."});

    enter_library();
    // The full 300 seconds again, with no credit for the 290 spent before.
    EXPECT_DOUBLE_EQ(library()["learning_end_time"].get<double>(), clock->seconds + 300)
        << "the lesson starts over";
}

TEST_F(LibraryVisitTest, TheStatusListsTheLibraryAndTheRunningLesson) {
    EXPECT_EQ(get_library_status(), "You are not in the library.");
    go_inside();
    // With nothing to show, the lines for speed, artifacts, spells and the lesson are left out.
    EXPECT_EQ(get_library_status(), "Library Level: 1\nClass: Mage\nLearned Spells: 0");

    set_level(3);
    learn({"Fireball", "Meteor"});
    // The cornerstone gives 2 power and ARTIFACTS[6] gives 1, hence 2 artifacts with power 3; the
    // orb between them is not counted.
    game_state["artifacts"] =
        Json::array({artifact_to_json(ARTIFACTS[7]), artifact_to_json(ARTIFACTS[1]),
                     artifact_to_json(ARTIFACTS[6])});
    // 4800 seconds are 80 minutes, told as 1 hour and 20 minutes.
    train("Ice Lance", 4800);
    EXPECT_EQ(get_library_status(),
              "Library Level: 3\nSpell Learning Speed: +20%\nClass: Mage\nLearned Spells: 2\n"
              "Upgrade Artifacts: 2 (Power: 3)\nSpells: Fireball (common), Meteor (rare)\n"
              "Learning Ice Lance: 1 hours 20 minutes remaining");
}

TEST_F(LibraryVisitTest, AStatusRequestFinishesADueLesson) {
    go_inside();
    train("Fireball", -1);
    // The count and the spell list already include Fireball, so the lesson is finished before they
    // are put together.
    EXPECT_EQ(get_library_status(),
              "Library Level: 1\nClass: Mage\nLearned Spells: 1\nSpells: Fireball (common)\n"
              "Learned Fireball!\nLearning Meteor: 15 minutes remaining");
    EXPECT_EQ(saves->saves, 1);
}

}  // namespace
}  // namespace glimmerfen
