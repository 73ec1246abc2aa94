/*
 * Builds the pets dialog, presses its buttons and keys, and compares labels, speech, sounds, saves
 * and end codes with what is expected. A test fills the global game_state first, because the
 * dialog reads its pets while it is constructed. The test then acts on a control and reads the
 * recorders that the fixture supplies. ended_with stays 0 until the dialog has ended, so it tells
 * a refused upgrade from a finished one. The last test goes through the main window instead, to
 * check the key and the refreshed status line.
 */
#include "gui/pets_dialog.h"

#include <gtk/gtk.h>

#include <map>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Pets = test::Unlooped<PetsDialog>;

class PetsDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // Takes any list of window pointers, so the same helper serves the pet lines and the upgrade
    // buttons. The order of the list is kept, which lets callers check the order of the pets too.
    static std::vector<std::string> labels(const auto& windows) {
        std::vector<std::string> texts;
        for (auto* window : windows) {
            texts.push_back(window->GetLabel().utf8_string());
        }
        return texts;
    }
};

TEST_F(PetsDialogTest, WithoutPetsPointsToTheDiamondShopAndSaysNothing) {
    auto* pets = new Pets(nullptr);
    EXPECT_EQ(pets->GetTitle(), "Pets");
    EXPECT_EQ(pets->GetSize(), wxSize(700, 600));
    // The hint exists only when there are no pets and is null otherwise, so this has to stop the
    // test before the next line follows the pointer.
    ASSERT_NE(pets->empty_text, nullptr);
    EXPECT_EQ(pets->empty_text->GetLabel(), "No pets yet. Visit the Diamond Shop to get some!");
    EXPECT_TRUE(pets->upgrade_buttons.empty());
    EXPECT_EQ(pets->close_button->GetId(), wxID_CLOSE);
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_TRUE(speech->lines.empty());
}

// An upgrade costs 100 diamonds times the current level: level 3 gives 300, level 1 gives 100.
TEST_F(PetsDialogTest, OneLineAndOneButtonPerPetInTheOrderTheyCame) {
    game_state["pets"]["Void Reaper"] = {{"level", 3}};
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    auto* pets = new Pets(nullptr);
    EXPECT_EQ(pets->empty_text, nullptr);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(labels(pets->pet_texts), (Texts{"Void Reaper - Level 3", "Wave Spirit - Level 1"}));
    EXPECT_EQ(labels(pets->upgrade_buttons),
              (Texts{"Upgrade Void Reaper (300 diamonds)", "Upgrade Wave Spirit (100 diamonds)"}));
}

// The labels of the controls Tab stops on in a shown dialog, as GTK moves the focus; anything
// else it stops on shows as its GTK type.
std::vector<std::string> tab_stops(PetsDialog* pets, int presses) {
    std::map<GtkWidget*, std::string> labels;
    for (wxButton* button : pets->upgrade_buttons) {
        labels[GTK_WIDGET(button->GetHandle())] = button->GetLabel().utf8_string();
    }
    labels[GTK_WIDGET(pets->close_button->GetHandle())] = "Close";
    GtkWidget* window = GTK_WIDGET(pets->GetHandle());
    std::vector<std::string> stops;
    for (int i = 0; i < presses; ++i) {
        // Emitting the window's own key-binding signal lets GTK choose the next widget, so widgets
        // that wx did not create count as stops too. The focus is read after each press, so the
        // control focused at the start is not in the result.
        g_signal_emit_by_name(window, "move-focus", GTK_DIR_TAB_FORWARD);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        auto known = labels.find(focus);
        // A null focus has to be caught before the type name is read, since that macro follows the
        // pointer.
        stops.push_back(known != labels.end() ? known->second
                        : focus               ? G_OBJECT_TYPE_NAME(focus)
                                              : "nothing");
    }
    return stops;
}

TEST_F(PetsDialogTest, TabStopsOnlyOnTheButtonsNeverOnTheScrolledArea) {
    using Stops = std::vector<std::string>;
    auto* empty = new Pets(nullptr);
    empty->Show();
    // The window must be shown and its events handled before the focus can be moved in it.
    pump_events(50);
    EXPECT_EQ(tab_stops(empty, 3), (Stops{"Close", "Close", "Close"}));
    empty->Destroy();

    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    game_state["pets"]["Void Reaper"] = {{"level", 2}};
    auto* pets = new Pets(nullptr);
    pets->Show();
    pump_events(50);
    // The focus starts on the first pet's button, so the first press already lands on the second
    // one. The order is Wave Spirit, Void Reaper, Close and round again, which is the order the
    // pets were added in and not the alphabet.
    EXPECT_EQ(tab_stops(pets, 4),
              (Stops{"Upgrade Void Reaper (200 diamonds)", "Close",
                     "Upgrade Wave Spirit (100 diamonds)", "Upgrade Void Reaper (200 diamonds)"}));
}

// At level 3 the price is 300, so 350 diamonds leave 50 and the pet reaches level 4.
TEST_F(PetsDialogTest, AnUpgradeIsSpokenConfirmedAndClosesTheDialog) {
    game_state["pets"]["Wave Spirit"] = {{"level", 3}};
    game_state["diamonds"] = 350;
    auto* pets = new Pets(nullptr);
    wxTEST_DIALOG(test::click(pets->upgrade_buttons.at(0)),
                  ExpectBox("Upgraded Wave Spirit 1 level to level 4!", "Upgrade Successful",
                            wxICON_INFORMATION));
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{{"Upgraded Wave Spirit 1 level to level 4!", "narrator"}}));
    EXPECT_EQ(game_state["diamonds"], 50);
    EXPECT_EQ(game_state["pets"]["Wave Spirit"]["level"], 4);
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(pets->ended_with, wxID_OK);
}

TEST_F(PetsDialogTest, TooFewDiamondsKeepTheDialogOpen) {
    game_state["pets"]["Wave Spirit"] = {{"level", 3}};
    game_state["diamonds"] = 50;
    auto* pets = new Pets(nullptr);
    wxTEST_DIALOG(
        test::click(pets->upgrade_buttons.at(0)),
        ExpectBox("Not enough diamonds! Need 300, have 50", "Upgrade Failed", wxICON_WARNING));
    // A refusal is shown in the box but not spoken, unlike a success, which is both.
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(pets->ended_with, 0);
}

TEST_F(PetsDialogTest, CloseAndEscapeShutTheDoor) {
    for (bool escape : {false, true}) {
        // Cleared in each round, so that the single door below belongs to this round's closing.
        // Opening this dialog makes no sound.
        sound->calls.clear();
        auto* pets = new Pets(nullptr);
        if (escape) {
            test::press_key(pets, WXK_ESCAPE);
        } else {
            test::click(pets->close_button);
        }
        EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        EXPECT_EQ(pets->ended_with, wxID_CLOSE);
        pets->Destroy();
    }
}

TEST_F(PetsDialogTest, TheMainWindowOpensItWithPAndRefreshesAfterwards) {
    auto* frame = test::new_frame();
    // Set after the frame has drawn its status line, so 150 can appear there only if the line is
    // written again once the dialog returns.
    game_state["diamonds"] = 150;  // a quest paid while the dialog was open
    wxTEST_DIALOG(test::press_key(frame, 'P'), wxExpectDismissableModal<PetsDialog>(wxID_CLOSE));
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 150 | Rubies: 0");
}

}  // namespace
}  // namespace glimmerfen
