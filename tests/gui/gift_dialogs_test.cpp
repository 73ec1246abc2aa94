/*
 * Works the player search, send gift and pending gifts dialogs against a service that runs for the
 * length of each test, so a gift really passes from one account to another. Each test starts as
 * one player with 5000 bubbles stored in the cloud, and a switch to the other player logs in again
 * and loads that player's save into the global game state. Modal dialogs never wait for a user:
 * expectation objects answer them in the order they open, press their buttons or run code while
 * they are up. Several tests let a save fire at that moment, because a balance changed too late
 * would then be written over the right one.
 */
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <regex>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/gifts_dialog.h"
#include "gui/glimmerfen_frame.h"
#include "gui/player_search_dialog.h"
#include "gui/send_gift_dialog.h"
#include "online/online_services.h"
#include "online/player_gifts.h"
#include "rules/state/game_state.h"
#include "service_fixture.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Row = std::vector<std::string>;

// Works a dialog that the code under test shows modally; its own return code, set by the
// button the test pressed, becomes the outcome of ShowModal.
template <class T>
class Drive : public wxExpectModalBase<T, Drive<T>> {
  public:
    explicit Drive(std::function<void(T*)> act) : act_(std::move(act)) {}

  protected:
    int OnInvoked(T* dialog) const override {
        act_(dialog);
        // The hook answers in place of the modal loop, so the code that the pressed button stored
        // in the dialog has to be read back and handed on as the result of ShowModal.
        return dialog->GetReturnCode();
    }

  private:
    std::function<void(T*)> act_;
};

// A message box with exactly this text, title and icon; `meanwhile` runs while it is open, as
// the game's timers do.
class BoxWhile : public wxExpectModalBase<wxMessageDialog, BoxWhile> {
  public:
    BoxWhile(std::string message, std::string title, long icon, std::function<void()> meanwhile)
        : message_(std::move(message)),
          title_(std::move(title)),
          icon_(icon),
          meanwhile_(std::move(meanwhile)) {}

  protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        // The style also carries button flags, so it is masked down to the icon bits before the
        // comparison.
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, icon_) << title_;
        // Runs before ShowModal returns, so the code that opened the box has not yet reached the
        // statement after it. A balance checked here was therefore settled before the box opened.
        meanwhile_();
        return wxID_OK;
    }

  private:
    std::string message_;
    std::string title_;
    long icon_;
    std::function<void()> meanwhile_;
};

// Sends the event straight to the field's handler instead of simulating a key. ProcessEvent
// returns when the handlers are done, so a message box they open falls within the wxTEST_DIALOG
// around the call.
void press_enter(wxTextCtrl* field) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// The static texts of a dialog in the order a screen reader meets them.
std::vector<std::string> texts_of(wxWindow* dialog) {
    std::vector<std::string> seen;
    // Children come in the order they were created, and just the direct ones are visited: a text
    // placed inside a nested panel would not be listed.
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            seen.push_back(text->GetLabel().utf8_string());
        }
    }
    return seen;
}

// The heading must be the first child created, and the dialog must have at least one child. A
// failed ASSERT here leaves this helper but not the test that called it.
void expect_heading(wxWindow* dialog, const std::string& text, int points) {
    auto* heading = dynamic_cast<wxStaticText*>(dialog->GetChildren().front());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetLabel().utf8_string(), text);
    EXPECT_EQ(heading->GetFont().GetPointSize(), points) << text;
    EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << text;
}

class GiftDialogsTest : public test::GuiTest {
  protected:
    // The order matters: the service must run before its address is handed to the client, the
    // accounts must exist before the login, and the 5000 bubbles must reach the cloud because
    // later loads replace the local state.
    void SetUp() override {
        GuiTest::SetUp();
        service = std::make_unique<test::RealService>(work_dir() / "service");
        install_online_services(
            std::make_unique<OnlineServices>(ServiceEndpoints{service->url(), service->url()}));
        install_saving(make_cloud_saving());
        test::create_verified_account(*service, test::ANN);
        test::create_verified_account(*service, test::BOB);
        play_as(test::ANN);
        set_bubble_balance(5000);
        ASSERT_TRUE(save_game_state_to_cloud());
    }
    void TearDown() override {
        GuiTest::TearDown();
        // The client objects are dropped before the service they talk to.
        install_online_services(nullptr);
        service.reset();
    }

    // Logs the player in and loads their game, as a new run of the game would.
    void play_as(const test::Player& player) {
        // Emptied first, so that nothing of the previous player's game is left if the loaded save
        // lacks a field. The login has to come before the load, which fetches the save of whoever
        // is logged in.
        game_state = Json::object();
        ASSERT_TRUE(online_services().auth.login(player.email, player.password));
        ASSERT_TRUE(load_game_state_from_cloud());
    }

    // Asks the service itself and leaves the local game state out of it, so it shows what a save
    // really stored. A player must be logged in, as the email is dereferenced unchecked. The count
    // is stored as text, and an absent one gives an empty string that equals no expected balance.
    std::string stored_bubbles() {
        auto& online = online_services();
        Json reply = online.cloud.make_request("/save?userId=" + *online.auth.get_user_email());
        return reply["gameState"].value("bubbleCount", "");
    }

    // A search that finds someone leaves a row selected, so callers may press the send gift button
    // straight away.
    PlayerSearchDialog* search_for(const std::string& query) {
        auto* dialog = new PlayerSearchDialog(nullptr);
        dialog->search_field->SetValue(query);
        press_enter(dialog->search_field);
        return dialog;
    }

    std::unique_ptr<test::RealService> service;
};

TEST_F(GiftDialogsTest, TheSearchDialogFindsPlayersAndReadsInOrder) {
    auto* dialog = new PlayerSearchDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Find Players");
    EXPECT_EQ(dialog->GetSize(), wxSize(600, 400));
    expect_heading(dialog, "Player Search", 16);
    EXPECT_EQ(test::label_before(dialog->search_field), "Search:");
    EXPECT_EQ(dialog->search_button->GetLabel(), "Search");
    EXPECT_EQ(test::label_before(dialog->results_list), "Players:");
    EXPECT_EQ(dialog->send_gift_button->GetLabel(), "Send Gift");
    EXPECT_EQ(dialog->close_button->GetId(), wxID_CLOSE);
    dialog->Show();
    // Focus is settled by the event loop, so it can be read after the dialog is shown and events
    // have run, not before.
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->search_field);
    test::expect_columns(dialog->results_list,
                         {{"Username", 150}, {"Email", 200}, {"Level", 60}, {"Bubbles", 150}});

    // Three characters are typed but one is left once the blanks are trimmed, which is below the
    // minimum of two.
    dialog->search_field->SetValue(" b ");
    wxTEST_DIALOG(
        press_enter(dialog->search_field),
        ExpectBox("Search query must be at least 2 characters", "Invalid Search", wxICON_WARNING));
    // Both test emails contain this text, so the player who searches is found as well. The 5000
    // bubbles saved in SetUp appear shortened as 5.0K, while the other account has none.
    dialog->search_field->SetValue("example.com");
    test::click(dialog->search_button);
    ASSERT_EQ(dialog->results_list->GetItemCount(), 2);
    EXPECT_EQ(test::list_row(dialog->results_list, 0),
              (Row{"ann", "ann@example.com", "1", "5.0K"}));
    EXPECT_EQ(test::list_row(dialog->results_list, 1), (Row{"bob", "bob@example.com", "1", "0"}));
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->results_list) << "the found players are read next";
    EXPECT_EQ(test::focused_accessible_name(dialog), "Players");

    // Undoes the selection that the search made; otherwise the button would open the gift dialog
    // instead of the warning.
    dialog->results_list->UnselectAll();
    wxTEST_DIALOG(test::click(dialog->send_gift_button),
                  ExpectBox("Please select a player to send a gift to", "No Player Selected",
                            wxICON_WARNING));
    // Without a login the service refuses the request, and the box shows its reply word for word.
    online_services().auth.logout();
    wxTEST_DIALOG(test::click(dialog->search_button),
                  ExpectBox("Search failed: {\"success\":false,\"error\":\"UNAUTHORIZED\","
                            "\"message\":\"Please log in again.\"}",
                            "Search Error", wxICON_ERROR));
    EXPECT_EQ(dialog->results_list->GetItemCount(), 2) << "a failed search keeps the list";
    EXPECT_TRUE(sound->calls.empty());
}

TEST_F(GiftDialogsTest, CloseAndEscapeShutTheDoorOfEachDialog) {
    // Both ways out must give the same sound and return code. The dialogs are built anew for each
    // pass because the pass destroys them.
    for (bool escape : {false, true}) {
        std::vector<std::pair<wxDialog*, wxButton*>> dialogs;
        auto* search = new PlayerSearchDialog(nullptr);
        dialogs.emplace_back(search, search->close_button);
        auto* gifts = new GiftsDialog(nullptr);
        dialogs.emplace_back(gifts, gifts->close_button);
        auto* send = new SendGiftDialog(nullptr, test::BOB.email, "bob");
        dialogs.emplace_back(send, send->cancel_button);
        for (auto [dialog, button] : dialogs) {
            // Cleared for each dialog, so the comparison below proves exactly one door sound per
            // closing.
            sound->calls.clear();
            if (escape) {
                test::press_key(dialog, WXK_ESCAPE);
            } else {
                test::click(button);
            }
            EXPECT_EQ(sound->calls, std::vector<std::string>{"door"}) << dialog->GetTitle();
            EXPECT_EQ(dialog->GetReturnCode(), button->GetId()) << dialog->GetTitle();
            dialog->Destroy();
        }
    }
}

TEST_F(GiftDialogsTest, ASentGiftIsDebitedBeforeItsBoxAndAForcedSaveKeepsItDebited) {
    auto* search = search_for("bob");
    // The cloud still holds 5000 while the game now has 5300, shown as 5.3K. After a gift of 1000
    // the right balance is 4300; a result of 4000 would mean the unsaved 300 had been lost.
    add_bubbles(300);  // earned since the last save
    wxTEST_DIALOG(
        test::click(search->send_gift_button), Drive<SendGiftDialog>([&](SendGiftDialog* dialog) {
            EXPECT_EQ(dialog->GetTitle(), "Send Gift to bob");
            EXPECT_EQ(dialog->GetSize(), wxSize(400, 300));
            expect_heading(dialog, "Send Gift to bob", 14);
            EXPECT_EQ(texts_of(dialog),
                      (Row{"Send Gift to bob", "Gift Type:", "Amount:", "Your Resources:",
                           "Bubbles: 5.3K", "Diamonds: 0", "Rubies: 0"}));
            EXPECT_EQ(dialog->type_choice->GetCount(), 3u);
            EXPECT_EQ(dialog->type_choice->GetStringSelection(), "bubbles");
            EXPECT_EQ(dialog->amount_field->GetValue(), "1000");
            EXPECT_EQ(dialog->send_button->GetLabel(), "Send Gift");
            EXPECT_EQ(dialog->cancel_button->GetId(), wxID_CANCEL);
            test::click(dialog->send_button);
        }),
        BoxWhile("Gift sent successfully!", "Gift Sent", wxICON_INFORMATION, [&] {
            EXPECT_EQ(get_bubble_balance(), 4300) << "debited before the box";
            // This save writes the local balance to the cloud. If the debit came after the box,
            // 5300 would be stored here and the sender would have the 1000 back.
            EXPECT_TRUE(save_game_state_to_cloud()) << "a timed save while the box is open";
        }));
    EXPECT_EQ(stored_bubbles(), "4300") << "the gift is not paid back to the sender";
    // Zero is the code of a dialog that nothing has ended yet.
    EXPECT_EQ(search->GetReturnCode(), 0) << "the search stays open";

    // Looks from the receiving side: the gift must be waiting in the other account. The fallback
    // to an empty array makes a failed load stop at the size check, before the optional is
    // dereferenced.
    play_as(test::BOB);
    auto listed = load_pending_gifts();
    ASSERT_EQ(listed.gifts.value_or(Json::array()).size(), 1u);
    EXPECT_EQ((*listed.gifts)[0]["amount"], 1000);
}

TEST_F(GiftDialogsTest, AnAmountThatIsNoWholeNumberSendsNothingAndTheDialogStays) {
    auto* dialog = new SendGiftDialog(nullptr, test::BOB.email, "bob");
    // 1e3 equals 1000 but is refused like 12.5, since just plain whole numbers count. -5 is a
    // whole number, so it passes that check and fails the next one with a different message.
    for (const auto& [typed, text] : std::vector<std::pair<std::string, std::string>>{
             {"12.5", "Please enter a valid number for amount"},
             {"1e3", "Please enter a valid number for amount"},
             {"-5", "Amount must be positive"}}) {
        dialog->amount_field->SetValue(typed);
        wxTEST_DIALOG(press_enter(dialog->amount_field),
                      ExpectBox(text, "Invalid Amount", wxICON_WARNING));
    }
    // Entry 1 is diamonds, of which this player has none. The amount itself is valid, so the
    // refusal comes from the balance.
    dialog->type_choice->SetSelection(1);
    dialog->amount_field->SetValue("5");
    wxTEST_DIALOG(
        test::click(dialog->send_button),
        ExpectBox("You have 0 diamonds, not enough to send 5.", "Gift Failed", wxICON_ERROR));
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    EXPECT_EQ(get_bubble_balance(), 5000);
}

TEST_F(GiftDialogsTest, AGiftAcceptedWhileATimedSaveFiresInItsBoxIsKept) {
    // SetUp left the first player logged in, so the gift is sent from that account before the
    // switch to the receiver.
    ASSERT_TRUE(send_gift(test::BOB.email, "bubbles", "1000").done);
    play_as(test::BOB);
    add_bubbles(77);  // earned since the last save
    auto* dialog = new GiftsDialog(nullptr);
    // Opened while the gift is still pending, so its list keeps the row after the other dialog has
    // accepted it. That allows a second accept of the same gift below.
    auto* stale = new GiftsDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Your Gifts");
    EXPECT_EQ(dialog->GetSize(), wxSize(500, 400));
    expect_heading(dialog, "Pending Gifts", 16);
    EXPECT_EQ(test::label_before(dialog->gifts_list), "Gifts:");
    EXPECT_EQ(dialog->refresh_button->GetLabel(), "Refresh");
    EXPECT_EQ(dialog->accept_button->GetLabel(), "Accept Gift");
    dialog->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->gifts_list);
    EXPECT_EQ(test::focused_accessible_name(dialog), "Gifts");
    test::expect_columns(dialog->gifts_list,
                         {{"From", 120}, {"Type", 80}, {"Amount", 100}, {"Timestamp", 150}});
    ASSERT_EQ(dialog->gifts_list->GetItemCount(), 1);
    auto row = test::list_row(dialog->gifts_list, 0);
    // The time of sending differs from run to run, so the first three columns are compared exactly
    // and the fourth just by its shape.
    EXPECT_EQ(Row(row.begin(), row.begin() + 3), (Row{"ann@example.com", "bubbles", "1.0K"}));
    EXPECT_TRUE(std::regex_match(row[3], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"))) << row[3];

    wxTEST_DIALOG(test::click(dialog->accept_button),
                  BoxWhile("Gift accepted!", "Gift Accepted", wxICON_INFORMATION, [&] {
                      // The 77 unsaved bubbles and the gift of 1000 make 1077. Were the state not
                      // up to date by now, the save on the next line would store a balance without
                      // the gift.
                      EXPECT_EQ(get_bubble_balance(), 1077) << "loaded again before the box";
                      auto_save();  // a dungeon, palace or library save while the box is open
                  }));
    EXPECT_EQ(get_bubble_balance(), 1077);
    EXPECT_EQ(stored_bubbles(), "1077") << "the gift and the unsaved earnings are both kept";
    EXPECT_EQ(dialog->gifts_list->GetItemCount(), 0) << "the list is loaded again";

    wxTEST_DIALOG(test::click(stale->accept_button),
                  ExpectBox("This gift is not waiting for you: it was accepted already or never "
                            "sent.",
                            "Accept Failed", wxICON_ERROR));
    // The refused second accept must not credit the gift again, which would give 2077.
    EXPECT_EQ(get_bubble_balance(), 1077);
    EXPECT_EQ(stale->gifts_list->GetItemCount(), 1) << "a refused accept leaves the list";

    stale->gifts_list->UnselectAll();
    wxTEST_DIALOG(test::click(stale->accept_button),
                  ExpectBox("Please select a gift to accept", "No Gift Selected", wxICON_WARNING));
    online_services().auth.logout();
    wxTEST_DIALOG(test::click(stale->refresh_button),
                  ExpectBox("Error loading gifts: User not authenticated. Please login first.",
                            "Load Error", wxICON_ERROR));
}

TEST_F(GiftDialogsTest, FAndGOpenTheDialogsAndRefreshTheStatusLine) {
    auto* frame = test::new_frame();
    // Changed behind the frame's back, so the status line still shows the old balance until the
    // key handling refreshes it.
    set_bubble_balance(1234);
    wxKeyEvent find(wxEVT_CHAR_HOOK);
    find.m_keyCode = 'F';
    wxTEST_DIALOG(
        frame->GetEventHandler()->ProcessEvent(find),
        Drive<PlayerSearchDialog>([](auto* dialog) { dialog->SetReturnCode(wxID_CLOSE); }));
    wxKeyEvent gifts(wxEVT_CHAR_HOOK);
    gifts.m_keyCode = 'G';
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(gifts),
                  Drive<GiftsDialog>([](auto* dialog) { dialog->SetReturnCode(wxID_CLOSE); }));
    // The part before the first bar still ends in a blank, which Trim removes. Unlike the dialogs,
    // the status line writes the number in full.
    EXPECT_EQ(frame->status_text->GetLabel().BeforeFirst('|').Trim(), "Bubbles: 1,234");
}

}  // namespace
}  // namespace glimmerfen
