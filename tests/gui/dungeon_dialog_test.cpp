/*
 * Checks the dungeon dialog on both sides of its door: which buttons it offers, and what entering,
 * leaving, fighting and closing do to game_state, speech, sound and saves. The in_dungeon flag
 * decides the buttons when the dialog is built, so a test sets it first. Entering and leaving flip
 * the flag, save and end the dialog with wxID_OK; a fight keeps it open, and Close or Escape
 * changes nothing but plays the door. The last test takes the way a player does, through the main
 * window's key.
 */
#include "gui/dungeon_dialog.h"
#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Dungeon = test::Unlooped<DungeonDialog>;

// For texts that are checked without a member of the dialog that points to them, such as the
// title. It looks at direct children only, compares the whole label and returns the first match,
// or null when there is none. The dialog keeps ownership.
wxStaticText* find_text(wxWindow* dialog, const wxString& label) {
    for (wxWindow* child : dialog->GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        if (text && text->GetLabel() == label) {
            return text;
        }
    }
    return nullptr;
}

class DungeonDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // Writes the flag before building, as the dialog picks its buttons from it. The door sound of
    // opening is dropped, so that sound->calls then holds just what the test causes.
    Dungeon* open_dungeon(bool inside) {
        game_state["dungeon"]["in_dungeon"] = inside;
        auto* dialog = new Dungeon(nullptr);
        sound->calls.clear();
        return dialog;
    }
};

TEST_F(DungeonDialogTest, OutsideOffersOnlyTheWayIn) {
    // Relies on the initial state being outside, and bypasses open_dungeon because the door sound
    // is checked next.
    auto* dialog = new Dungeon(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(dialog->GetTitle(), "Dungeon");
    EXPECT_EQ(dialog->GetSize(), wxSize(600, 500));
    wxStaticText* title = find_text(dialog, "The Dungeon");
    // Stops the test here when the title is missing, as the next lines would follow a null
    // pointer.
    ASSERT_TRUE(title);
    EXPECT_EQ(title->GetFont().GetPointSize(), 16);
    EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(dialog->status_text->GetLabel(), "You are outside the dungeon.");
    ASSERT_TRUE(dialog->enter_button);
    EXPECT_EQ(dialog->enter_button->GetLabel(), "Enter Dungeon");
    // The buttons that do not fit the player's place are not created at all: their pointers are
    // null, rather than disabled buttons that a screen reader could still come across.
    EXPECT_FALSE(dialog->fight_button);
    EXPECT_FALSE(dialog->leave_button);
    EXPECT_EQ(dialog->close_button->GetLabel(), "Close");
    EXPECT_EQ(dialog->close_button->GetId(), wxID_CLOSE);
    dialog->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->enter_button);
    EXPECT_EQ(test::focused_accessible_name(dialog), "Enter Dungeon");
}

TEST_F(DungeonDialogTest, InsideOffersAFightAndTheWayOutInGreen) {
    auto* dialog = open_dungeon(true);
    EXPECT_EQ(dialog->status_text->GetLabel(), "You are currently exploring the dungeon!");
    EXPECT_EQ(dialog->status_text->GetForegroundColour(), wxColour(0, 128, 0));
    ASSERT_TRUE(dialog->fight_button && dialog->leave_button);
    EXPECT_EQ(dialog->fight_button->GetLabel(), "Fight Monster");
    EXPECT_EQ(dialog->leave_button->GetLabel(), "Leave Dungeon");
    EXPECT_FALSE(dialog->enter_button);
    dialog->Show();
    pump_events(100);
    EXPECT_EQ(test::focused_accessible_name(dialog), "Fight Monster");
}

TEST_F(DungeonDialogTest, EnteringLeavesThePalaceStartsTheMusicAndCloses) {
    // Starts in the palace to show that entering the dungeon also takes the player out of there,
    // so that the two flags are not both set.
    game_state["palace"]["in_palace"] = true;
    auto* dialog = open_dungeon(false);
    test::click(dialog->enter_button);
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], true);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{
                                 {"Entering the dungeon! Your adventure begins!", "narrator"}}));
    // The exact list also shows that entering does not play the door, unlike Close.
    EXPECT_EQ(sound->calls, std::vector<std::string>{"music:dungeon"});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(dialog->ended_with, wxID_OK);
}

TEST_F(DungeonDialogTest, LeavingStopsTheMusicAndCloses) {
    auto* dialog = open_dungeon(true);
    test::click(dialog->leave_button);
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"You left the dungeon and returned to safety."});
    EXPECT_EQ(sound->calls, std::vector<std::string>{"stop_music"});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(dialog->ended_with, wxID_OK);
}

TEST_F(DungeonDialogTest, AFightIsSpokenAndShownAndTheDialogStaysOpen) {
    struct Row {
        const char* what;
        Json weapons;
        // The rows array keeps the lists behind these draws alive. A Row returned from a function
        // would be left with a dangling list.
        std::initializer_list<double> draws;  // the monster, then the win's draws
        const char* title;
        long icon;
        const char* text;
    };
    // Both rows meet the same Slime of 50 HP, picked by the first draw, 0. Without a weapon entry
    // the bubble gun deals 10, less than 50, so it escapes. The level 2 Lightning Rod deals 72,
    // more than 50, so the fight is won and the further draws are used for the win.
    const Row rows[] = {
        {"an escape",
         Json::object(),
         {0},
         "Defeat",
         wxICON_WARNING,
         "Fighting Slime (HP: 50)! Using Bubble Gun. You deal 10 damage! The monster had 50 HP "
         "but you only dealt 10 damage. It escaped! Upgrade your bubble gun and pets to get "
         "stronger."},
        {"a victory",
         {{"lightning_rod", {{"level", 2}}}},
         {0, 100, 0.5, 0.5},
         "Victory!",
         wxICON_INFORMATION,
         "Fighting Slime (HP: 50)! Using Lightning Rod, super effective! You deal 72 damage! "
         "Defeated Slime! Gained 100 bubbles! Gained 5 stone! Gained 3 wood! Gained 10 combat "
         "XP. Combat level: 1 (10/100 XP). "},
    };
    // One dialog serves both rows, which by itself shows that a fight can follow another without
    // reopening.
    auto* dialog = open_dungeon(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        speech->lines.clear();
        // Replaces the whole weapons entry, so the weapon used depends on the row alone and not on
        // the fight before.
        game_state["weapons"] = row.weapons;
        random->values = row.draws;
        wxTEST_DIALOG(test::click(dialog->fight_button), ExpectBox(row.text, row.title, row.icon));
        // An assertion that ends the test, because the next line reads the second element.
        ASSERT_EQ(speech->lines.size(), 2u) << "the opening at once, then the whole text";
        EXPECT_EQ(speech->lines[1], (test::SpokenLine{row.text, "narrator"}));
        EXPECT_EQ(dialog->ended_with, 0);
    }
    EXPECT_FALSE(game_state["dungeon"].contains("last_combat_time"))
        << "fights picked by hand leave the automatic fights' clock alone";
}

TEST_F(DungeonDialogTest, CloseAndEscapeKeepThePlayerWhereTheyWere) {
    // All four pairs of place and way out are tried, as neither way of closing may move the
    // player, wherever they are.
    for (bool inside : {false, true}) {
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(inside ? "inside" : "outside") + (escape ? ", Escape" : ""));
            auto* dialog = open_dungeon(inside);
            if (escape) {
                // The key goes to the button and not to the dialog, since in use a child has the
                // focus and Escape must work from there.
                test::press_key(dialog->close_button, WXK_ESCAPE);
            } else {
                test::click(dialog->close_button);
            }
            EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
            EXPECT_EQ(dialog->ended_with, wxID_CLOSE);
            EXPECT_EQ(game_state["dungeon"]["in_dungeon"], inside);
            EXPECT_TRUE(speech->lines.empty());
            EXPECT_EQ(saves->auto_saves, 0);
            dialog->Destroy();
        }
    }
}

TEST_F(DungeonDialogTest, UPreparesTheDungeonOpensTheDialogAndRefreshesTheStatusLine) {
    // Removes what the fixture's setup prepared, so the resources checked next must come from
    // creating the frame.
    game_state.erase("dungeon");
    auto* frame = test::new_frame();
    // Compared as text, so the order of the keys counts as well as the zeros.
    EXPECT_EQ(game_state["dungeon"]["resources"].dump(),
              R"({"stone":0,"wood":0,"crystal":0,"iron":0})")
        << "every start prepares the dungeon";
    // Erased a second time, so that the key's handler has to prepare the dungeon again by itself
    // before the dialog opens.
    game_state.erase("dungeon");
    game_state["diamonds"] = 9;  // paid while the dialog was open
    sound->calls.clear();
    wxTEST_DIALOG(test::press_key(frame, 'u'), wxExpectDismissableModal<DungeonDialog>(wxID_CLOSE));
    EXPECT_EQ(game_state["dungeon"]["resources"].dump(),
              R"({"stone":0,"wood":0,"crystal":0,"iron":0})");
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    // The tick of this frame is stopped, so the 9 diamonds show that the handler refreshed the
    // line after the dialog closed.
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 9 | Rubies: 0");
}

}  // namespace
}  // namespace glimmerfen
