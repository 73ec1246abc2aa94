/*
 * Drives the weapons dialog and checks its list, its upgrades and its refusals. The dialog reads
 * diamonds and weapons from the shared game state, so open_weapons fills that in before building
 * it, and a test may change it again while the dialog is open. Clicks and keys then show up in the
 * game state, the speech, sound and save recorders, and ended_with. The last test goes through the
 * main window to check the key that opens the dialog and the status line afterwards.
 */
#include "gui/weapons_dialog.h"
#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Weapons = test::Unlooped<WeaponsDialog>;
using Row = std::vector<std::string>;

class WeaponsDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // The state is filled in first because the constructor builds the list from it. Only the
    // sounds are cleared, since opening plays the door but says nothing.
    Weapons* open_weapons(std::int64_t diamonds, Json weapons) {
        game_state["diamonds"] = diamonds;
        game_state["weapons"] = std::move(weapons);
        auto* dialog = new Weapons(nullptr);
        sound->calls.clear();
        return dialog;
    }
};

TEST_F(WeaponsDialogTest, OpensWithTheDoorAndListsTheOwnedWeapons) {
    game_state["diamonds"] = 150;
    // The ice blaster comes first on purpose: the rows and weapon_keys must both follow the order
    // of the map, as a row number is what leads back to the weapon's key.
    game_state["weapons"] = {{"ice_blaster", {{"level", 2}}}, {"bubble_gun", {{"level", 4}}}};
    auto* dialog = new Weapons(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(dialog->GetTitle(), "Weapons");
    EXPECT_EQ(dialog->GetSize(), wxSize(700, 500));
    EXPECT_EQ(dialog->diamonds_text->GetLabel(), "You have 150 diamonds");
    dialog->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->weapons_list);
    EXPECT_EQ(test::focused_accessible_name(dialog), "Weapons");
    EXPECT_EQ(test::label_before(dialog->weapons_list), "Weapons:");
    test::expect_columns(
        dialog->weapons_list,
        {{"Weapon", 150}, {"Level", 80}, {"Element", 100}, {"Damage", 80}, {"Upgrade Cost", 120}});
    ASSERT_EQ(dialog->weapons_list->GetItemCount(), 2);
    // The costs fit a base price times 1.15 to the power of the level, cut to a whole number: 200
    // gives 264 at level 2, and 50 gives 87 for the bubble gun at level 4.
    EXPECT_EQ(test::list_row(dialog->weapons_list, 0),
              (Row{"Ice Blaster", "2", "Ice", "19", "264💎"}));
    // A loaded save carries the bubble gun's level only in its entry, and it stays paid for.
    EXPECT_EQ(test::list_row(dialog->weapons_list, 1),
              (Row{"Bubble Gun", "4", "Water", "17", "87💎"}));
    EXPECT_EQ(dialog->weapon_keys, (std::vector<std::string>{"ice_blaster", "bubble_gun"}));
    EXPECT_EQ(dialog->upgrade_button->GetLabel(), "Upgrade Selected Weapon");
    EXPECT_EQ(dialog->close_button->GetId(), wxID_CLOSE);
}

TEST_F(WeaponsDialogTest, AnUpgradeIsSpokenSavedAndShown) {
    auto* dialog = open_weapons(150, {{"bubble_gun", {{"level", 1}}}});
    // One click buys as many levels as the diamonds allow. Levels 2 and 3 cost 57 + 66 = 123,
    // which leaves 27 of 150, and the next one at 76 is too dear. Both levels share one spoken
    // line and one save.
    test::click(dialog->upgrade_button);
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Upgraded Bubble Gun 2 levels to level 3! New damage: 14", "narrator"}}));
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(game_state["diamonds"], 27);
    // The bubble gun's level is also kept outside the weapons map, and the two must agree.
    EXPECT_EQ(game_state["bubble_gun_level"], 3);
    EXPECT_EQ(dialog->diamonds_text->GetLabel(), "You have 27 diamonds");
    EXPECT_EQ(test::list_row(dialog->weapons_list, 0),
              (Row{"Bubble Gun", "3", "Water", "14", "76💎"}));
    EXPECT_EQ(dialog->weapons_list->GetSelectedRow(), 0);
    EXPECT_EQ(dialog->ended_with, 0);
    EXPECT_TRUE(sound->calls.empty());
}

TEST_F(WeaponsDialogTest, ReturnUpgradesTheSelectedWeaponReadAtTheClick) {
    auto* dialog = open_weapons(0, {{"bubble_gun", {{"level", 1}}}, {"wind_bow", {{"level", 1}}}});
    dialog->Show();
    // The second row is chosen because 402 diamonds would pay for the bubble gun as well, so an
    // upgrade that ignored the selection would show.
    dialog->weapons_list->SelectRow(1);
    pump_events(20);
    game_state["diamonds"] = 402;  // paid by the game while the dialog is open
    // 402 is exactly the price of one wind bow level. The dialog opened with 0 diamonds, so an
    // amount remembered from then would refuse the upgrade.
    test::press_key(dialog->weapons_list, WXK_RETURN);
    EXPECT_EQ(game_state["weapons"]["wind_bow"]["level"], 2);
    EXPECT_EQ(game_state["diamonds"], 0);
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"Upgraded Wind Bow 1 level to level 2! New damage: 26"});
}

TEST_F(WeaponsDialogTest, RefusalsShowWarningBoxesAndChangeNothing) {
    // 56 is one diamond short of the first upgrade at 57.
    auto* dialog = open_weapons(56, {{"bubble_gun", {{"level", 1}}}});
    wxTEST_DIALOG(test::click(dialog->upgrade_button),
                  ExpectBox("You can't afford any upgrades for this weapon!",
                            "Insufficient Diamonds", wxICON_WARNING));
    dialog->weapons_list->UnselectAll();
    wxTEST_DIALOG(
        test::click(dialog->upgrade_button),
        ExpectBox("Please select a weapon to upgrade.", "No Weapon Selected", wxICON_WARNING));
    EXPECT_EQ(game_state["diamonds"], 56);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(saves->auto_saves, 0);
}

TEST_F(WeaponsDialogTest, CloseAndEscapeShutTheDoor) {
    for (bool escape : {false, true}) {
        // With no weapons the list is empty, and Escape pressed in it must still close the dialog.
        auto* dialog = open_weapons(0, Json::object());
        EXPECT_EQ(dialog->weapons_list->GetItemCount(), 0);
        if (escape) {
            test::press_key(dialog->weapons_list, WXK_ESCAPE);
        } else {
            test::click(dialog->close_button);
        }
        EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        EXPECT_EQ(dialog->ended_with, wxID_CLOSE);
        dialog->Destroy();
    }
}

TEST_F(WeaponsDialogTest, WOpensItEvenForASpellcasterAndTheStatusLineIsRefreshed) {
    game_state["combat_type"] = "spellcaster";
    auto* frame = test::new_frame();
    // Cleared after the frame is made, so the door heard below comes from the dialog.
    sound->calls.clear();
    game_state["diamonds"] = 9;  // paid while the dialog was open
    // The dialog is dismissed with an id and no button is pressed, so the single door is the one
    // played on opening. The 9 diamonds were set after the frame was made and reach its status
    // line through the refresh.
    wxTEST_DIALOG(test::press_key(frame, 'w'), wxExpectDismissableModal<WeaponsDialog>(wxID_CLOSE));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 9 | Rubies: 0");
}

}  // namespace
}  // namespace glimmerfen
