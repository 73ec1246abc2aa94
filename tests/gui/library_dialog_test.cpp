/*
 * Tests the library dialog by building it on a prepared game_state, pressing its buttons or
 * calling its timer handlers, and then checking the status rows, spoken lines, sounds, saves and
 * the state left behind. Time is the fixture's clock: a test adds seconds to it and runs a timer
 * pass by hand, so no lesson or upgrade has to be waited for. Modal boxes are met by expectation
 * objects inside wxTEST_DIALOG, listed in the order in which they must appear.
 */
#include "gui/library_dialog.h"

#include <string>
#include <vector>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/library/artifacts.h"
#include "rules/library/library_record.h"
#include "rules/library/spells.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Library = test::Unlooped<LibraryDialog>;
using Texts = std::vector<std::string>;

// Expects one Yes/No question with exactly this text and title, and answers it.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog, ExpectQuestion> {
  public:
    ExpectQuestion(std::string message, std::string title, int answer)
        : message_(std::move(message)), title_(std::move(title)), answer_(answer) {}

  protected:
    // Runs in place of showing the box. The value returned is what ShowModal gives the dialog's
    // code, so answer_ decides whether the upgrade goes ahead.
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, wxICON_QUESTION);
        EXPECT_TRUE(box->GetMessageDialogStyle() & wxYES_NO);
        return answer_;
    }

  private:
    std::string message_;
    std::string title_;
    int answer_;
};

class LibraryDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
        game_state["combat_type"] = "spellcaster";
        game_state["player_class"] = "mage";
        initialize_library();
    }
    // With its clocks stopped: a test runs them by hand, never by how long its waits take.
    Library* open_library() {
        auto* library = new Library(nullptr);
        library->timer.Stop();
        library->backup_timer.Stop();
        // Building the dialog plays the door sound; dropping it here lets a test compare the
        // sounds of its own actions alone.
        sound->calls.clear();
        return library;
    }
    // Reads column 0 of the status list from top to bottom, so a comparison covers the number and
    // order of the rows as well as their text.
    Texts status_rows(LibraryDialog* dialog) {
        Texts rows;
        for (int row = 0; row < dialog->status_list->GetItemCount(); ++row) {
            rows.push_back(dialog->status_list->GetTextValue(row, 0).utf8_string());
        }
        return rows;
    }
    void hold_wisdom_crystals(int count) {
        for (int i = 0; i < count; ++i) {
            game_state["artifacts"].push_back(artifact_to_json(ARTIFACTS[6]));
        }
    }
    // Puts a lesson in progress that began 300 seconds ago and ends seconds_left from now. A
    // negative value gives a lesson that is already over: with -1 it ended one second ago, and the
    // next pass completes it.
    void train_fireball(double seconds_left) {
        game_state["library"]["learning_spell"] = spell_to_json(MAGE_SPELLS[0]);
        game_state["library"]["learning_start_time"] = clock->seconds - 300;
        game_state["library"]["learning_end_time"] = clock->seconds + seconds_left;
    }
};

TEST_F(LibraryDialogTest, OpensOutsideWithTheDoorAndTheWayIn) {
    // Built without open_library, because the door sound and the running timers are what is
    // checked here.
    auto* library = new Library(nullptr);
    EXPECT_EQ(sound->calls, Texts{"door"});
    EXPECT_EQ(library->GetTitle(), "Library");
    EXPECT_EQ(library->GetSize(), wxSize(600, 500));
    EXPECT_EQ(library->place_text->GetLabel(), "You are outside the library.");
    EXPECT_EQ(status_rows(library), Texts{"You are not in the library."});
    EXPECT_EQ(test::label_before(library->status_list), "Library status:");
    EXPECT_EQ(library->upgrade_button->GetLabel(), "Upgrade Library");
    EXPECT_EQ(library->close_button->GetId(), wxID_CLOSE);
    EXPECT_TRUE(library->timer.IsRunning());
    EXPECT_EQ(library->timer.GetInterval(), 1000);
    EXPECT_TRUE(library->backup_timer.IsRunning());
    EXPECT_EQ(library->backup_timer.GetInterval(), 5000);
    library->Show();
    pump_events(100);
    EXPECT_TRUE(library->enter_button->IsShown());
    EXPECT_FALSE(library->leave_button->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), library->enter_button);
    EXPECT_EQ(test::focused_accessible_name(library), "Enter Library");
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LibraryDialogTest, EnteringWelcomesStartsALessonAndShowsItsTimeLeft) {
    game_state["library"]["level"] = 3;
    auto* library = open_library();
    library->Show();
    test::click(library->enter_button);
    EXPECT_EQ(sound->calls, Texts{"music:library_with_bubbles"});
    EXPECT_EQ(speech->texts().front(),
              "Welcome to the Library! This is a level 3 library. Spell learning is 20% faster "
              "here. Spells will be learned automatically while you stay here.");
    EXPECT_EQ(status_rows(library),
              (Texts{"Library Level: 3", "Spell Learning Speed: +20%", "Class: Mage",
                     "Learned Spells: 0", "Learning Fireball: 4 minutes remaining"}));
    EXPECT_FALSE(library->enter_button->IsShown());
    EXPECT_TRUE(library->leave_button->IsShown());
    EXPECT_EQ(library->place_text->GetLabel(), "You are outside the library.")
        << "the line chosen at opening stays";
    EXPECT_EQ(saves->auto_saves, 1);
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), library->status_list);

    // The row above showed 4 minutes, or 240 seconds, so 243 is three seconds past the end. One
    // pass then finishes Fireball and starts Meteor, and a Spells row appears now that something
    // has been learned.
    clock->seconds += 243;
    library->on_timer();
    EXPECT_EQ(
        status_rows(library),
        (Texts{"Library Level: 3", "Spell Learning Speed: +20%", "Class: Mage", "Learned Spells: 1",
               "Spells: Fireball (common)", "Learning Meteor: 12 minutes remaining"}));
    EXPECT_EQ(game_state["library"]["learning_spell"]["name"], "Meteor");

    // Meteor is still being learned, so leaving drops it and says so before the farewell. Fireball
    // is finished and not mentioned.
    speech->lines.clear();
    test::click(library->leave_button);
    EXPECT_EQ(speech->texts(), (Texts{"You stopped learning Meteor. Your progress has been lost.",
                                      "You leave the library and return to the main area."}));
    EXPECT_EQ(status_rows(library), Texts{"You are not in the library."});
    EXPECT_TRUE(library->enter_button->IsShown());
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), library->enter_button);
}

TEST_F(LibraryDialogTest, OpensInsideAsThePlayerLeftIt) {
    // Opening with in_library already set goes straight to the inside view and speaks no welcome.
    // The lesson keeps its stored end time, so 120 seconds read as 2 minutes.
    game_state["library"]["in_library"] = true;
    train_fireball(120);
    auto* library = open_library();
    EXPECT_EQ(library->place_text->GetLabel(), "You are studying in the library!");
    EXPECT_EQ(library->place_text->GetForegroundColour(), wxColour(128, 0, 128));
    EXPECT_EQ(status_rows(library).back(), "Learning Fireball: 2 minutes remaining");
    library->Show();
    pump_events(100);
    EXPECT_FALSE(library->enter_button->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), library->status_list);
    EXPECT_EQ(test::focused_accessible_name(library), "Library status");
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LibraryDialogTest, TheTimerFinishesALessonOutsideAndStartsNoOther) {
    train_fireball(-1);
    auto* library = open_library();
    library->Show();
    // Notify sends the timer's event at once although the timer is stopped, so this also covers
    // the link from the timer to its handler, which a direct call to on_timer would skip.
    library->timer.Notify();
    // Outside, a finished lesson leaves learning_spell null; inside, the next lesson would take
    // its place.
    EXPECT_TRUE(game_state["library"]["learning_spell"].is_null());
    EXPECT_EQ(game_state["learned_spells"][0]["name"], "Fireball");
    EXPECT_EQ(speech->texts(),
              Texts{"Congratulations! You have learned Fireball! This common fire spell deals 60 "
                    "damage."});
    EXPECT_EQ(saves->saves, 1);
    EXPECT_EQ(status_rows(library), Texts{"You are not in the library."});
}

TEST_F(LibraryDialogTest, TheBackupTimerRestartsTheTimerAndRunsAPassInside) {
    auto* library = open_library();
    library->timer.Stop();
    library->on_backup_timer();
    EXPECT_TRUE(library->timer.IsRunning());
    EXPECT_TRUE(speech->lines.empty()) << "outside: no pass";

    game_state["library"]["in_library"] = true;
    game_state["library"]["last_combat_time"] = clock->seconds;
    // With 100 seconds left the lesson neither ends nor begins in this pass, so it adds no message
    // to the one for the find.
    train_fireball(100);
    random->values = {0.0, 0.0, 9};  // a Bubble Stone
    library->on_backup_timer();
    EXPECT_EQ(get_bubble_balance(), 1000);
    ASSERT_EQ(speech->lines.size(), 1u) << "only the find's own message";
    auto trace = file_lines("library_debug.txt");
    // The first line comes from the call made while the main timer was stopped, the second from
    // the call made inside the library.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Main timer stopped! Restarting..."),
              trace.end());
    EXPECT_NE(
        std::find(trace.begin(), trace.end(), "Backup timer event: Found Bubble Stone (rare)!"),
        trace.end());
}

TEST_F(LibraryDialogTest, TheUpgradeFlowTellsWhatReallyStarted) {
    auto* library = open_library();
    wxTEST_DIALOG(test::click(library->upgrade_button),
                  ExpectBox("No library upgrade artifacts available.", "Library Upgrade",
                            wxICON_INFORMATION));

    // Three crystals pay for one level. Answering No must leave them, and the save count,
    // untouched.
    hold_wisdom_crystals(3);
    wxTEST_DIALOG(test::click(library->upgrade_button),
                  ExpectQuestion("Library upgrade will:\n• Upgrade 1 levels (to level 2)\n• Use 3 "
                                 "artifacts\n• Take 0h 5m 0s\n\nProceed with upgrade?",
                                 "Confirm Library Upgrade", wxID_NO));
    EXPECT_EQ(game_state["artifacts"].size(), 3u);
    EXPECT_EQ(saves->auto_saves, 0);

    hold_wisdom_crystals(5);  // 8 power: a plan of two levels, of which only the next starts
    wxTEST_DIALOG(test::click(library->upgrade_button),
                  ExpectQuestion("Library upgrade will:\n• Upgrade 2 levels (to level 3)\n• Use 8 "
                                 "artifacts\n• Take 0h 15m 0s\n\nProceed with upgrade?",
                                 "Confirm Library Upgrade", wxID_YES),
                  ExpectBox("Library upgrade started! Using 3 artifacts, 5 minutes remaining.",
                            "Upgrade Complete", wxICON_INFORMATION));
    // The question covered both levels with 8 artifacts and 15 minutes, but the start takes just
    // the 3 artifacts and 5 minutes of the step to level 2, so 8 - 3 = 5 remain.
    EXPECT_EQ(game_state["artifacts"].size(), 5u);
    EXPECT_EQ(game_state["library"]["target_level"], 2);
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(speech->texts(), Texts{"Library upgrade to level 2 has begun using Wisdom Crystal, "
                                     "Wisdom Crystal, Wisdom Crystal! This will take 5 minutes."});

    // The 5 crystals left would again pay for one level, so the question is asked as before. The
    // running upgrade turns the request down after Yes, with 300 - 60 = 240 seconds to go.
    clock->seconds += 60;
    wxTEST_DIALOG(test::click(library->upgrade_button),
                  ExpectQuestion("Library upgrade will:\n• Upgrade 1 levels (to level 2)\n• Use 3 "
                                 "artifacts\n• Take 0h 5m 0s\n\nProceed with upgrade?",
                                 "Confirm Library Upgrade", wxID_YES),
                  ExpectBox("Library upgrade in progress... 240 seconds remaining.",
                            "Upgrade Complete", wxICON_WARNING));
    EXPECT_EQ(game_state["artifacts"].size(), 5u) << "nothing spent while one runs";
    EXPECT_EQ(saves->auto_saves, 1);
}

TEST_F(LibraryDialogTest, CloseAndEscapeShutTheDoorAndTheTitleBarCancels) {
    game_state["library"]["in_library"] = true;
    train_fireball(100);
    // The fixture state is set once: in_library and the lesson survive closing, so the second and
    // third pass open the library inside again.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto* library = open_library();
        if (way == 0) {
            test::click(library->close_button);
        } else if (way == 1) {
            test::press_key(library->status_list, WXK_ESCAPE);
        } else {
            library->Close();
        }
        // The close button and Escape end with wxID_CLOSE and the door sound. Close(), which
        // stands for the title bar, ends with wxID_CANCEL and in silence.
        EXPECT_EQ(sound->calls, way == 2 ? Texts{} : Texts{"door"});
        EXPECT_EQ(library->ended_with, way == 2 ? wxID_CANCEL : wxID_CLOSE);
        EXPECT_FALSE(library->timer.IsRunning());
        EXPECT_FALSE(library->backup_timer.IsRunning());
        EXPECT_EQ(game_state["library"]["in_library"], true) << "closing is not leaving";
        EXPECT_FALSE(game_state["library"]["learning_spell"].is_null());
        library->Destroy();
    }
}

TEST_F(LibraryDialogTest, TheMainWindowOpensItWithLForASpellcaster) {
    auto* frame = test::new_frame();
    game_state["library"]["in_library"] = true;
    train_fireball(100);
    sound->calls.clear();
    wxTEST_DIALOG(test::press_key(frame, 'l'), wxExpectDismissableModal<LibraryDialog>(wxID_CLOSE));
    // The expectation answers without showing the dialog or pressing its close button, so the one
    // door sound is that of building it.
    EXPECT_EQ(sound->calls, Texts{"door"});
    EXPECT_EQ(game_state["library"]["in_library"], true) << "inside: not initialized again";

    game_state["combat_type"] = "weapon_user";
    wxTEST_DIALOG(test::press_key(frame, 'L'),
                  ExpectBox("The library is only available to spellcasters. Change your combat "
                            "type in Settings to access the library.",
                            "Library Unavailable", wxICON_INFORMATION));
}

}  // namespace
}  // namespace glimmerfen
