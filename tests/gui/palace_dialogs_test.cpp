/*
 * Drives the palace, guard and resource dialogs, and the main window's keys that open them,
 * against recorded doubles for sound, speech, saves and the clock. A test first writes the shared
 * `game_state`, then builds a dialog, clicks or presses a key, and reads back the widgets, the
 * state and the recorded calls. State has to be in place before the dialog is built, because
 * labels, rows and buttons are checked against what it held then. Dialogs opened directly run
 * without a modal loop and report their result in `ended_with`, while nested dialogs and message
 * boxes are answered by `wxTEST_DIALOG` expectations.
 */
#include <functional>
#include <optional>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/manage_guards_dialog.h"
#include "gui/palace_dialog.h"
#include "gui/resources_dialog.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Palace = test::Unlooped<PalaceDialog>;
using Guards = test::Unlooped<ManageGuardsDialog>;
using Resources = test::Unlooped<ResourcesDialog>;
using Rows = std::vector<std::vector<std::string>>;

// An hour as 60 * 60 * 1000 milliseconds, the unit in which these tests write `lastCollection`.
constexpr double HOUR_MS = 3'600'000.0;

// Expects one message box, and runs `while_shown` as it is on screen.
class ExpectBoxWhile : public wxExpectModalBase<wxMessageDialog, ExpectBoxWhile> {
  public:
    // The callback runs inside the modal call, so it can check what has not happened yet; a check
    // placed after `wxTEST_DIALOG` would only see the finished result.
    ExpectBoxWhile(std::string message, std::string title, std::function<void()> while_shown)
        : message_(std::move(message)),
          title_(std::move(title)),
          while_shown_(std::move(while_shown)) {}

  protected:
    // Called by wx in place of showing the box. The returned id becomes the result of `ShowModal`,
    // so the dialog under test continues as if OK had been pressed.
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        // The mask drops the button and layout bits, leaving just the icon to compare.
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, wxICON_INFORMATION);
        while_shown_();
        return wxID_OK;
    }

  private:
    std::string message_;
    std::string title_;
    std::function<void()> while_shown_;
};

// Reads the whole list in display order, so one comparison covers the text, the order and the
// number of rows. An empty list gives no rows.
Rows list_rows(wxDataViewListCtrl* list) {
    Rows rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        rows.push_back(test::list_row(list, static_cast<unsigned>(row)));
    }
    return rows;
}

// Folds the enabled state into the text: a disabled button reads as its label plus " [off]", which
// lets a single vector comparison check both.
std::vector<std::string> labels(const std::vector<wxButton*>& buttons) {
    std::vector<std::string> seen;
    for (wxButton* button : buttons) {
        seen.push_back(button->GetLabel().utf8_string() + (button->IsEnabled() ? "" : " [off]"));
    }
    return seen;
}

class PalaceDialogsTest : public test::GuiTest {
  protected:
    // The base fixture goes first, then the default state is laid out, so each test changes a
    // fresh game rather than what the previous test left.
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // The test clock counts seconds while guard entries hold milliseconds, hence the factor of
    // 1000.
    double now_ms() const { return clock->seconds * 1000.0; }
    // Replaces the whole entry, so a field left out, such as `level`, is truly absent and the
    // dialog has to supply its own default.
    void add_guard(const std::string& name, Json entry) {
        game_state["palace"]["guards"][name] = std::move(entry);
    }
    // Building a dialog plays its door sound, so the record is cleared afterwards and a test sees
    // just the sounds of its own actions. Tests that check the opening door call `new` themselves.
    template <class Dialog>
    Dialog* open() {
        auto* dialog = new Dialog(nullptr);
        sound->calls.clear();
        return dialog;
    }
};

// --- the palace ---

TEST_F(PalaceDialogsTest, ThePalaceShowsWhereThePlayerIsAndHowManyGuardsStand) {
    // The total adds up the counts of the three kinds, 3 + 2 + 0 = 5, whatever their levels.
    add_guard("archer", {{"count", 3}});
    add_guard("warrior", {{"count", 2}, {"level", 4}});
    add_guard("mage", {{"count", 0}});
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        game_state["palace"]["in_palace"] = inside;
        // The record outlives the loop pass, so it is emptied before the constructor adds its
        // door.
        sound->calls.clear();
        auto* palace = new Palace(nullptr);
        EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        EXPECT_EQ(palace->GetTitle(), "Palace");
        EXPECT_EQ(palace->GetSize(), wxSize(700, 600));
        EXPECT_EQ(palace->status_text->GetLabel(),
                  inside ? "You are currently in the palace!" : "You are outside the palace.");
        // Comparing the colour test with `inside` checks both ways: green within the palace, and
        // some other colour outside it.
        EXPECT_EQ(palace->status_text->GetForegroundColour() == wxColour(0, 128, 0), inside);
        EXPECT_EQ(palace->guards_text->GetLabel(), "Palace Guards: 5");
        EXPECT_EQ(palace->manage_guards_button->GetLabel(), "Manage Guards");
        EXPECT_EQ(palace->enter_leave_button->GetLabel(), inside ? "Leave Palace" : "Enter Palace");
        EXPECT_EQ(palace->close_button->GetLabel(), "Close");
        EXPECT_EQ(palace->close_button->GetId(), wxID_CLOSE);
        // Focus is a property of a shown window, and events have to run before it settles on the
        // button.
        palace->Show();
        pump_events(50);
        EXPECT_EQ(wxWindow::FindFocus(), palace->enter_leave_button);
        palace->Destroy();
    }
}

TEST_F(PalaceDialogsTest, EnteringPaysTheGuardsLeavesTheDungeonAndStartsTheMusic) {
    // Ten level 1 guards with one uncollected hour bring the balance to 20, which is 2 for each
    // guard.
    add_guard("warrior", {{"count", 10}, {"level", 1}, {"lastCollection", now_ms() - HOUR_MS}});
    game_state["dungeon"]["in_dungeon"] = true;
    auto* palace = open<Palace>();
    test::click(palace->enter_leave_button);
    EXPECT_EQ(get_bubble_balance(), 20);
    EXPECT_EQ(game_state["palace"]["in_palace"], true);
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Entering the palace! Welcome to your royal domain!", "narrator"}}));
    // Entering closes the dialog with the music alone; a door sound here would be an extra entry
    // and fail the comparison.
    EXPECT_EQ(sound->calls, std::vector<std::string>{"music:palace"});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(palace->ended_with, wxID_OK);
}

TEST_F(PalaceDialogsTest, LeavingSaysGoodbyeAndStopsTheMusic) {
    game_state["palace"]["in_palace"] = true;
    auto* palace = open<Palace>();
    test::click(palace->enter_leave_button);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
    EXPECT_EQ(speech->texts(), std::vector<std::string>{"Leaving the palace. Until next time!"});
    EXPECT_EQ(sound->calls, std::vector<std::string>{"stop_music"});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(palace->ended_with, wxID_OK);
}

TEST_F(PalaceDialogsTest, ManageGuardsOpensOverThePalaceWhichStaysOpen) {
    auto* palace = open<Palace>();
    wxTEST_DIALOG(test::click(palace->manage_guards_button),
                  wxExpectDismissableModal<ManageGuardsDialog>(wxID_CLOSE));
    // `ended_with` stays 0 until a dialog ends, so this shows that closing the inner dialog did
    // not close the palace.
    EXPECT_EQ(palace->ended_with, 0);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"}) << "the guards dialog's door";
}

TEST_F(PalaceDialogsTest, CloseAndEscapeShutEveryPalaceDialogsDoor) {
    // Escape and the Close button must behave alike: one door sound, the same result and no
    // speech.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        auto* palace = open<Palace>();
        auto* guards = open<Guards>();
        auto* resources = open<Resources>();
        // The dialogs have different types, so each is held as a plain window beside its own close
        // button.
        const std::vector<std::pair<wxWindow*, wxButton*>> dialogs = {
            {palace, palace->close_button},
            {guards, guards->close_button},
            {resources, resources->close_button}};
        for (auto [dialog, close] : dialogs) {
            // Emptied for each dialog, so a door missing from one cannot be hidden by a door from
            // another.
            sound->calls.clear();
            if (escape) {
                test::press_key(close, WXK_ESCAPE);
            } else {
                test::click(close);
            }
            EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        }
        EXPECT_EQ(palace->ended_with, wxID_CLOSE);
        EXPECT_EQ(guards->ended_with, wxID_CLOSE);
        EXPECT_EQ(resources->ended_with, wxID_CLOSE);
        EXPECT_TRUE(speech->lines.empty());
        // Destroyed after the results are read, since `ended_with` lives in the dialog objects.
        for (auto [dialog, close] : dialogs) {
            dialog->Destroy();
        }
    }
}

// --- the guards ---

TEST_F(PalaceDialogsTest, TheGuardsAreListedWithAnUpgradeButtonPerKind) {
    // The entries cover a normal guard, a kind with none left, a missing level and a level below
    // 1.
    add_guard("warrior", {{"count", 2}, {"level", 3}});
    add_guard("archer", {{"count", 0}, {"level", 5}});
    add_guard("Fire Imp", {{"count", 1}});
    add_guard("rock_golem", {{"count", 4}, {"level", 0}});  // a damaged level reads as 1
    game_state["rubies"] = 20;
    sound->calls.clear();
    auto* guards = new Guards(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_EQ(guards->GetTitle(), "Manage Palace Guards");
    EXPECT_EQ(guards->GetSize(), wxSize(500, 400));
    EXPECT_EQ(guards->no_guards_text, nullptr);
    ASSERT_NE(guards->guards_list, nullptr);
    // Archers are skipped because their count is 0. An underscore in a key becomes a space and
    // words are capitalised, so "rock_golem" reads "Rock Golem".
    EXPECT_EQ(
        list_rows(guards->guards_list),
        (Rows{{"2 Warrior (Level 3)"}, {"1 Fire Imp (Level 1)"}, {"4 Rock Golem (Level 1)"}}));
    // The price is 15 rubies times the current level: 3 * 15 = 45 is beyond the 20 held, so that
    // button is off, while 15 for level 1 is affordable.
    EXPECT_EQ(labels(guards->upgrade_buttons),
              (std::vector<std::string>{"Upgrade Warrior (45 rubies) [off]",
                                        "Upgrade Fire Imp (15 rubies)",
                                        "Upgrade Rock Golem (15 rubies)"}));
    // Holds the raw keys in the same order as the rows and buttons, without the skipped archers.
    // An index into one of the three therefore fits the others, and the key still finds its entry
    // in the state.
    EXPECT_EQ(guards->guard_classes,
              (std::vector<std::string>{"warrior", "Fire Imp", "rock_golem"}));
    guards->Show();
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), guards->guards_list);
    EXPECT_EQ(test::focused_accessible_name(guards), "Guards");
    EXPECT_EQ(test::label_before(guards->guards_list), "Guards:");
    EXPECT_EQ(guards->guards_list->GetSelectedRow(), 0);
}

TEST_F(PalaceDialogsTest, APalaceWithoutGuardsSaysHowToGetSome) {
    // An entry with a count of 0 is the same as having no guards.
    add_guard("archer", {{"count", 0}});
    auto* guards = new Guards(nullptr);
    ASSERT_NE(guards->no_guards_text, nullptr);
    EXPECT_EQ(guards->no_guards_text->GetLabel(),
              "No guards yet. Capture monsters in the dungeon or hire guards with diamonds.");
    // In this layout the list is null and there are no upgrade buttons, so code that uses them has
    // to check first. Focus falls to the close button instead.
    EXPECT_EQ(guards->guards_list, nullptr);
    EXPECT_TRUE(guards->upgrade_buttons.empty());
    guards->Show();
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), guards->close_button);
    test::press_key(guards->close_button, WXK_RETURN);
    EXPECT_EQ(guards->ended_with, wxID_CLOSE);
}

TEST_F(PalaceDialogsTest, AnUpgradeBuysEveryAffordableLevelThenSavesThenRings) {
    struct Case {
        std::int64_t rubies;
        const char* message;
        std::int64_t level, rubies_left;
    };
    // Each level costs 15 times the level being left. From level 3, 100 rubies pay 45 and leave
    // 55, short of the next 60. With 200 they pay 45 + 60 + 75 = 180 and leave 20, short of the
    // next 90.
    const Case cases[] = {
        {100, "Upgraded Warrior guards 1 level to level 4 for 45 rubies!", 4, 55},
        {200, "Upgraded Warrior guards 3 levels to level 6 for 180 rubies!", 6, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rubies);
        // Puts the guards back to level 3, as the previous case raised them.
        add_guard("warrior", {{"count", 2}, {"level", 3}});
        game_state["rubies"] = c.rubies;
        // The counter runs on through the test, so each case starts it at zero.
        saves->auto_saves = 0;
        auto* guards = open<Guards>();
        wxTEST_DIALOG(test::click(guards->upgrade_buttons[0]),
                      ExpectBoxWhile(c.message, "Guard Upgraded", [this] {
                          EXPECT_EQ(saves->auto_saves, 0) << "saved before the box closed";
                          EXPECT_TRUE(sound->calls.empty()) << "rang before the box closed";
                      }));
        EXPECT_EQ(saves->auto_saves, 1);
        EXPECT_EQ(sound->calls, std::vector<std::string>{"cash"});
        EXPECT_EQ(game_state["palace"]["guards"]["warrior"]["level"], c.level);
        EXPECT_EQ(game_state["rubies"], c.rubies_left);
        EXPECT_EQ(guards->ended_with, wxID_OK);
        guards->Destroy();
    }
}

TEST_F(PalaceDialogsTest, RubiesAreCountedAtTheClick) {
    // With 45 rubies the warrior's button is just affordable when the dialog opens, so it is
    // enabled and can be clicked after the balance drops.
    add_guard("warrior", {{"count", 2}, {"level", 3}});
    add_guard("mage", {{"count", 1}, {"level", -2}});
    game_state["rubies"] = 45;
    auto* guards = open<Guards>();
    game_state["rubies"] = 44;  // spent elsewhere while the dialog was open
    wxTEST_DIALOG(test::click(guards->upgrade_buttons[0]),
                  ExpectBox("Need 45 rubies to upgrade. You have 44 rubies.", "Not Enough Rubies",
                            wxICON_WARNING));
    // A refused upgrade changes nothing: no level, no rubies, no save, no sound, and the dialog
    // stays open for another try.
    EXPECT_EQ(game_state["palace"]["guards"]["warrior"]["level"], 3);
    EXPECT_EQ(game_state["rubies"], 44);
    EXPECT_EQ(saves->auto_saves, 0);
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(guards->ended_with, 0);

    // Return on a row upgrades that row's kind: the damaged level counts as 1.
    guards->Show();
    // Row 1 is the mage, so the key must follow the selection and not simply take the first kind.
    guards->guards_list->SelectRow(1);
    pump_events(20);
    wxTEST_DIALOG(test::press_key(guards->guards_list, WXK_RETURN),
                  ExpectBoxWhile("Upgraded Mage guards 1 level to level 2 for 15 rubies!",
                                 "Guard Upgraded", [] {}));
    EXPECT_EQ(game_state["palace"]["guards"]["mage"]["level"], 2);
    // 44 - 15 = 29, which is one short of the 30 for the next level, so buying stops at level 2.
    EXPECT_EQ(game_state["rubies"], 29);
}

// --- resources ---

TEST_F(PalaceDialogsTest, ResourcesListTheDungeonsAndThePalacesStores) {
    // Gold in the dungeon and stone in the palace are there to be ignored: the lists show a fixed
    // set of names, not whatever the state holds.
    game_state["dungeon"]["resources"] = {{"stone", 12}, {"wood", 3}, {"gold", 9}};
    game_state["palace"]["resources"] = {{"essence", 7}, {"stone", 50}};
    auto* resources = new Resources(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_EQ(resources->GetTitle(), "Resources");
    EXPECT_EQ(resources->GetSize(), wxSize(400, 350));
    // A listed resource that the state lacks still gets a row, reading 0.
    EXPECT_EQ(list_rows(resources->dungeon_list),
              (Rows{{"Stone: 12"}, {"Wood: 3"}, {"Crystal: 0"}, {"Iron: 0"}}));
    EXPECT_EQ(list_rows(resources->palace_list), (Rows{{"Essence: 7"}}));
    EXPECT_EQ(test::label_before(resources->dungeon_list), "Dungeon Resources:");
    EXPECT_EQ(test::label_before(resources->palace_list), "Palace Resources:");
    resources->Show();
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), resources->dungeon_list);
    EXPECT_EQ(test::focused_accessible_name(resources), "Dungeon Resources");
    resources->Destroy();

    // With the sections gone altogether the dialog must still open and show zeros.
    game_state.erase("dungeon");
    game_state["palace"].erase("resources");
    resources = new Resources(nullptr);
    EXPECT_EQ(list_rows(resources->dungeon_list),
              (Rows{{"Stone: 0"}, {"Wood: 0"}, {"Crystal: 0"}, {"Iron: 0"}}));
    EXPECT_EQ(list_rows(resources->palace_list), (Rows{{"Essence: 0"}}));
}

// --- the main window ---

TEST_F(PalaceDialogsTest, TheMainWindowCollectsAtStartAndOpensThePalaceAndResources) {
    add_guard("warrior", {{"count", 10}, {"level", 1}, {"lastCollection", now_ms() - HOUR_MS}});
    game_state["palace"]["in_palace"] = true;
    auto* frame = test::new_frame();
    EXPECT_EQ(get_bubble_balance(), 20) << "the guards are paid as the window opens";
    // The player starts outside, even when the state said they were in the palace.
    EXPECT_EQ(game_state["palace"]["in_palace"], false);

    // Removing the section makes the key handler rebuild it, which the check on `resources` below
    // confirms.
    game_state.erase("palace");
    sound->calls.clear();
    game_state["rubies"] = 3;  // paid while the dialog was open
    wxTEST_DIALOG(test::press_key(frame, 'a'), wxExpectDismissableModal<PalaceDialog>(wxID_CLOSE));
    EXPECT_EQ(game_state["palace"]["resources"], Json({{"essence", 0}}))
        << "the palace is laid out before its dialog opens";
    // The new ruby count appears in the label, so the status line is refreshed once the dialog has
    // closed.
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 20 | BPS: 1.0 | Diamonds: 0 | Rubies: 3");

    game_state["rubies"] = 4;
    wxTEST_DIALOG(test::press_key(frame, 'E'),
                  wxExpectDismissableModal<ResourcesDialog>(wxID_CLOSE));
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 20 | BPS: 1.0 | Diamonds: 0 | Rubies: 4");
    // One door for each dialog opened.
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"door", "door"}));
}

}  // namespace
}  // namespace glimmerfen
