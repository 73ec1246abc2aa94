/*
 * Drives the bubble shop with key presses and clicks and checks what the player hears, sees and
 * pays. The fixture starts from an initialized game state, and open_shop builds a shop for a given
 * balance, then wipes the speech and sounds of its opening so that a test compares just the
 * effects of its own input. Those effects are read from the speech, sound and save recorders, the
 * game state and ended_with, which is 0 while the shop stays open. Modal boxes are answered
 * through wxTEST_DIALOG.
 */
#include <wx/dataview.h>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/shop_dialog.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Shop = test::Unlooped<ShopDialog>;
using Row = std::vector<std::string>;

class ShopDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // The balance is set first because the constructor already speaks it and shows it in the
    // title. The recorders are cleared last, or the opening door and greeting would lead what a
    // test compares.
    Shop* open_shop(std::int64_t balance) {
        set_bubble_balance(balance);
        auto* shop = new Shop(nullptr);
        speech->lines.clear();
        sound->calls.clear();
        return shop;
    }
};

TEST_F(ShopDialogTest, OpensWithTheDoorTheSpokenBalanceAndEveryUpgrade) {
    set_bubble_balance(1234);
    // Built by hand, since open_shop would throw away the door and the greeting checked here.
    auto* shop = new Shop(nullptr);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{{"Bubble Shop. You have 1,234 bubbles.", "narrator"}}));
    EXPECT_EQ(shop->GetTitle(), "Bubble Shop");
    EXPECT_EQ(shop->GetSize(), wxSize(600, 500));
    EXPECT_EQ(shop->title_text->GetLabel(), "Bubble Shop (Bubbles: 1,234)");
    EXPECT_EQ(shop->title_text->GetFont().GetPointSize(), 14);
    EXPECT_EQ(shop->title_text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

    shop->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), shop->upgrade_list);
    EXPECT_EQ(test::focused_accessible_name(shop), "Upgrades");
    EXPECT_EQ(test::label_before(shop->upgrade_list), "Upgrades:");
    test::expect_columns(shop->upgrade_list,
                         {{"Upgrade", 150}, {"Cost", 100}, {"Boost", 100}, {"Owned", 80}});
    ASSERT_EQ(shop->upgrade_list->GetItemCount(), 9);
    EXPECT_EQ(test::list_row(shop->upgrade_list, 0), (Row{"Auto Popper", "50", "+1 BPS", "0"}));
    EXPECT_EQ(test::list_row(shop->upgrade_list, 8),
              (Row{"Infinity Engine", "50,000", "+100 BPS", "0"}));
    EXPECT_EQ(shop->upgrade_list->GetSelectedRow(), 0) << "Return buys at once";

    EXPECT_EQ(shop->buy_max_button->GetLabel(), "Buy Max Affordable (Enter)");
    EXPECT_EQ(shop->buy_one_button->GetLabel(), "Buy One");
    EXPECT_EQ(shop->close_button->GetLabel(), "Close");
    EXPECT_EQ(shop->close_button->GetId(), wxID_CLOSE);
}

TEST_F(ShopDialogTest, ReturnBuysTheMostAndKeepsTheRowSelected) {
    auto* shop = open_shop(50);
    // 50 bubbles pay for one Auto Popper and the next costs 57, so buying the most means buying
    // one.
    test::press_key(shop->upgrade_list, WXK_RETURN);
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"Purchased 1 Auto Popper upgrades for 50 bubbles!"});
    EXPECT_EQ(sound->calls, std::vector<std::string>{"cash"});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(test::list_row(shop->upgrade_list, 0), (Row{"Auto Popper", "57", "+1 BPS", "1"}));
    EXPECT_EQ(shop->title_text->GetLabel(), "Bubble Shop (Bubbles: 0)");
    // The row now has a new price and count. Had that dropped the selection, the next Return would
    // only bring up the box asking for an upgrade.
    EXPECT_EQ(shop->upgrade_list->GetSelectedRow(), 0);
    EXPECT_EQ(shop->ended_with, 0) << "the shop stays open";
}

TEST_F(ShopDialogTest, ReturnOnAFocusedButtonPressesThatButton) {
    struct Case {
        const char* button;
        wxButton* Shop::*member;
        std::vector<std::string> spoken;
        std::int64_t balance;
        int ended_with;
    };
    // Return in the list buys the most, but on a button it must do what that button does. From 200
    // bubbles, Close leaves 200, Buy One leaves 150, and Buy Max pays 50 + 57 + 65 = 172 and
    // leaves 28.
    const Case cases[] = {
        {"Close", &Shop::close_button, {}, 200, wxID_CLOSE},
        {"Buy One", &Shop::buy_one_button, {"Purchased Auto Popper for 50 bubbles!"}, 150, 0},
        {"Buy Max",
         &Shop::buy_max_button,
         {"Purchased 3 Auto Popper upgrades for 172 bubbles!"},
         28,
         0},
    };
    for (const auto& each : cases) {
        // Without a fresh state, the Auto Popper bought in the second case would raise the
        // starting price of the third from 50 to 57.
        game_state = Json::object();
        initialize_game_state();
        auto* shop = open_shop(200);
        shop->Show();
        wxButton* button = shop->*each.member;
        button->SetFocus();
        pump_events(20);
        test::press_key(button, WXK_RETURN);
        EXPECT_EQ(speech->texts(), each.spoken) << each.button;
        EXPECT_EQ(get_bubble_balance(), each.balance) << each.button;
        EXPECT_EQ(shop->ended_with, each.ended_with) << each.button;
        shop->Destroy();
        // A top-level window is deleted once events run, so this clears the old shop away before
        // the next one takes the focus.
        pump_events(0);
    }
}

TEST_F(ShopDialogTest, PurchasesReadTheBalanceAtTheClick) {
    auto* shop = open_shop(0);
    set_bubble_balance(1000);  // the tick paid while the shop was open
    // The ten prices are 50, 57, 65, 74, 85, 97, 111, 127, 146 and 167, which add up to 979. The
    // 21 bubbles left don't pay for an eleventh.
    test::click(shop->buy_max_button);
    EXPECT_EQ(speech->texts().back(), "Purchased 10 Auto Popper upgrades for 979 bubbles!");
    shop->upgrade_list->SelectRow(1);
    set_bubble_balance(200);
    test::click(shop->buy_one_button);
    EXPECT_EQ(speech->texts().back(), "Purchased Bubble Blaster for 200 bubbles!");
    EXPECT_EQ(test::list_row(shop->upgrade_list, 1), (Row{"Bubble Blaster", "229", "+3 BPS", "1"}));
    EXPECT_EQ(shop->upgrade_list->GetSelectedRow(), 1);
}

TEST_F(ShopDialogTest, RefusalsShowWarningBoxes) {
    auto* shop = open_shop(49);
    // 49 is one bubble short of the first price. The box would wait for an answer, so
    // wxTEST_DIALOG supplies one and fails the test if no box appears.
    wxTEST_DIALOG(
        test::press_key(shop, WXK_RETURN),
        ExpectBox("You can't afford any of this upgrade!", "Insufficient Bubbles", wxICON_WARNING));
    wxTEST_DIALOG(
        test::click(shop->buy_one_button),
        ExpectBox("You need 50 bubbles but only have 49!", "Insufficient Bubbles", wxICON_WARNING));
    shop->upgrade_list->UnselectAll();
    wxTEST_DIALOG(test::press_key(shop->upgrade_list, WXK_RETURN),
                  ExpectBox("Please select an upgrade first!", "No Selection", wxICON_WARNING));
    wxTEST_DIALOG(test::click(shop->buy_one_button),
                  ExpectBox("Please select an upgrade first!", "No Selection", wxICON_WARNING));
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(get_bubble_balance(), 49);
}

TEST_F(ShopDialogTest, CloseAndEscapeShutTheDoor) {
    for (bool escape : {false, true}) {
        auto* shop = open_shop(0);
        if (escape) {
            test::press_key(shop->upgrade_list, WXK_ESCAPE);
        } else {
            test::click(shop->close_button);
        }
        EXPECT_EQ(sound->calls, std::vector<std::string>{"door"});
        EXPECT_EQ(shop->ended_with, wxID_CLOSE);
        shop->Destroy();
    }
}

// Buys inside the modal shop the main window opened, then closes it.
class BuyInShop : public wxExpectModalBase<ShopDialog, BuyInShop> {
  public:
    explicit BuyInShop(wxWindow** parent) : parent_(parent) {}

  protected:
    // The returned id becomes the result of ShowModal, so the main window carries on as after a
    // normal close. The method is const, so the parent is handed out through the pointer.
    int OnInvoked(ShopDialog* shop) const override {
        *parent_ = shop->GetParent();
        shop->on_buy_max();
        return wxID_CLOSE;
    }

  private:
    wxWindow** parent_;
};

TEST_F(ShopDialogTest, TheMainWindowOpensItWithSAndRefreshesAfterwards) {
    auto* frame = test::new_frame();
    set_bubble_balance(100);
    wxWindow* parent = nullptr;
    wxTEST_DIALOG(test::press_key(frame, 's'), BuyInShop(&parent));
    EXPECT_EQ(parent, frame);
    // One Auto Popper takes 50 of the 100 bubbles and adds 1 to the rate. The balance was set
    // after the frame was made, so the line must have been refreshed since.
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 50 | BPS: 2.0 | Diamonds: 0 | Rubies: 0");
}

}  // namespace
}  // namespace glimmerfen
