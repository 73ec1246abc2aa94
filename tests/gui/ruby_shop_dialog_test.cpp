/*
 * Checks the ruby shop by opening it on a given balance, buying through the button or the Return
 * key, and reading back the list, the boxes, the speech and the balance. The rows, the item keys
 * and the selected row go together by position, so the order of the items matters throughout. Most
 * tests open the shop through a helper that also forgets the opening sound. A purchase or a
 * refusal leaves the shop open, with ended_with at 0, and closing sets it to wxID_CLOSE.
 */
#include "gui/ruby_shop_dialog.h"
#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using RubyShop = test::Unlooped<RubyShopDialog>;
using Row = std::vector<std::string>;

class RubyShopDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // The rubies are stored before the shop is built, because the balance line and the Can Buy
    // column are filled from them at that moment. The door heard on opening is dropped, so later
    // sound checks see just what the test caused. A test of the opening itself has to build the
    // shop directly.
    RubyShop* open_shop(std::int64_t rubies) {
        game_state["rubies"] = rubies;
        auto* shop = new RubyShop(nullptr);
        sound->calls.clear();
        return shop;
    }
};

TEST_F(RubyShopDialogTest, OpensWithTheDoorAndListsEveryItem) {
    game_state["rubies"] = 35;
    auto* shop = new RubyShop(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(shop->GetTitle(), "Ruby Shop");
    EXPECT_EQ(shop->GetSize(), wxSize(700, 500));
    EXPECT_EQ(shop->rubies_text->GetLabel(), "You have 35 rubies");
    shop->Show();
    // The focus settles only once the shown window has handled its events.
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), shop->items_list);
    EXPECT_EQ(test::focused_accessible_name(shop), "Items");
    EXPECT_EQ(test::label_before(shop->items_list), "Items:");
    test::expect_columns(
        shop->items_list,
        {{"Item", 150}, {"Cost", 100}, {"Level", 80}, {"Description", 250}, {"Can Buy", 80}});
    ASSERT_EQ(shop->items_list->GetItemCount(), 3);
    // Can Buy counts levels at rising prices. With 35 rubies the first Bubble Booster level costs
    // 10 and the second 20, which makes 30 and leaves 5, so the column says 2, where a flat price
    // of 10 would give 3.
    EXPECT_EQ(test::list_row(shop->items_list, 0),
              (Row{"Bubble Booster", "10", "0", "Increases bubble production", "2"}));
    EXPECT_EQ(test::list_row(shop->items_list, 1),
              (Row{"Treasure Finder", "25", "0", "Find treasure chests", "1"}));
    EXPECT_EQ(test::list_row(shop->items_list, 2),
              (Row{"Quest Enhancer", "50", "0", "Better quest rewards", "0"}));
    // The keys stand in the same order as the rows above, so a row number finds its key.
    EXPECT_EQ(shop->item_keys,
              (std::vector<std::string>{"bubble_booster", "treasure_finder", "quest_enhancer"}));
    EXPECT_EQ(shop->buy_button->GetLabel(), "Buy Selected Item");
    EXPECT_EQ(shop->close_button->GetId(), wxID_CLOSE);
}

TEST_F(RubyShopDialogTest, APurchaseIsConfirmedAndTheShopStaysOpen) {
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    auto* shop = open_shop(10);
    // The values are used up in order, the choice of pet first and the size of its boost second,
    // so they must be in place before the click.
    random->values = {0, 0.5};  // the one pet, a boost of 0.3
    // No row is selected here, so the purchase also shows that the shop opens with its first row
    // selected. The box adds the new level and the boosts, while the speech has just the first
    // sentence.
    wxTEST_DIALOG(test::click(shop->buy_button),
                  ExpectBox("Purchased 1 Bubble Booster level for 10 rubies!\nNew level: 1\n"
                            "Pet boosts applied:\nWave Spirit: +0.3x",
                            "Purchase Complete!", wxICON_INFORMATION));
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"Purchased 1 Bubble Booster level for 10 rubies!"});
    EXPECT_EQ(shop->rubies_text->GetLabel(), "You have 0 rubies");
    // The row is filled again from the new state: level 1 raises the price from 10 to 20, and 0
    // rubies buy none. The selection has to survive this, or the next press would find no item.
    EXPECT_EQ(test::list_row(shop->items_list, 0),
              (Row{"Bubble Booster", "20", "1", "Increases bubble production", "0"}));
    EXPECT_EQ(shop->items_list->GetSelectedRow(), 0);
    EXPECT_EQ(shop->ended_with, 0);
    EXPECT_TRUE(sound->calls.empty()) << "no purchase of this shop plays a sound";
}

TEST_F(RubyShopDialogTest, ReturnBuysTheSelectedItemUnlessAButtonHasTheFocus) {
    auto* shop = open_shop(30);
    shop->Show();
    shop->items_list->SelectRow(1);
    pump_events(20);
    ASSERT_EQ(wxWindow::FindFocus(), shop->items_list);
    // Without pets the text ends after the new level and has no part about boosts.
    wxTEST_DIALOG(test::press_key(shop->items_list, WXK_RETURN),
                  ExpectBox("Purchased 1 Treasure Finder level for 25 rubies!\nNew level: 1",
                            "Purchase Complete!", wxICON_INFORMATION));
    EXPECT_EQ(game_state["rubies"], 5);

    shop->close_button->SetFocus();
    pump_events(20);
    // Return on a focused button must act as that button. If the shop took it as a purchase, the
    // row still selected would be tried again instead of closing.
    test::press_key(shop->close_button, WXK_RETURN);
    EXPECT_EQ(shop->ended_with, wxID_CLOSE);
    EXPECT_EQ(game_state["rubies"], 5);
}

TEST_F(RubyShopDialogTest, RefusalsShowWarningBoxes) {
    // One ruby short of the price of 10, the nearest balance that is refused.
    auto* shop = open_shop(9);
    wxTEST_DIALOG(test::click(shop->buy_button),
                  ExpectBox("You need 10 rubies. You only have 9 rubies.", "Not Enough Rubies",
                            wxICON_WARNING));
    game_state["rubies"] = 30;  // rubies earned while the shop is open count at the click
    shop->items_list->SelectRow(2);
    wxTEST_DIALOG(test::click(shop->buy_button),
                  ExpectBox("You need 50 rubies. You only have 30 rubies.", "Not Enough Rubies",
                            wxICON_WARNING));
    // With no row there is no item to price, so this case gets its own text.
    shop->items_list->UnselectAll();
    wxTEST_DIALOG(test::click(shop->buy_button),
                  ExpectBox("Please select an item to buy.", "No Item Selected", wxICON_WARNING));
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(saves->auto_saves, 0);
}

TEST_F(RubyShopDialogTest, CloseAndEscapeShutTheDoor) {
    for (bool escape : {false, true}) {
        // The helper has already dropped the opening door, so the one counted below comes from
        // closing.
        auto* shop = open_shop(0);
        if (escape) {
            test::press_key(shop->items_list, WXK_ESCAPE);
        } else {
            test::click(shop->close_button);
        }
        EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        EXPECT_EQ(shop->ended_with, wxID_CLOSE);
        shop->Destroy();
    }
}

TEST_F(RubyShopDialogTest, TheMainWindowOpensItWithRAndRefreshesAfterwards) {
    auto* frame = test::new_frame();
    sound->calls.clear();
    game_state["rubies"] = 7;  // a feeding paid while the shop was open
    wxTEST_DIALOG(test::press_key(frame, 'r'),
                  wxExpectDismissableModal<RubyShopDialog>(wxID_CLOSE));
    // This door is the one from opening. The expectation answers the modal call itself, so no
    // Close button or Escape is handled and no second door follows.
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 7");
}

}  // namespace
}  // namespace glimmerfen
