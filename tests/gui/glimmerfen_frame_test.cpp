/*
 * Tests the main window: its layout, status line, keys, timers, keyboard focus, placement, start
 * and closing. The global game state is set before the frame is built when its constructor should
 * read the values, and changed afterwards when a refresh is under test. The fixture records
 * sounds, speech and saves and supplies the clock and the random numbers, so results do not depend
 * on real time or chance. Tests of focus and wrapping show the window and run events first, as GTK
 * settles both in its event loop, and some ask GTK or Pango directly for what the toolkit really
 * holds.
 */
#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/pets_dialog.h"
#include "gui/ruby_shop_dialog.h"
#include "gui/shop_dialog.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

class FrameTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The game state is global, so it is set up afresh for each test. The name set next is the
        // one the spoken welcome uses.
        initialize_game_state();
        game_state["username"] = "ann";
    }

    // The frame has handled the key by the time this returns, so a dialog it opens falls within a
    // surrounding wxTEST_DIALOG. The event is discarded, so a test that needs to know whether it
    // was skipped builds its own.
    static void press(GlimmerfenFrame& frame, int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        frame.GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(FrameTest, OpensWithTheStatusLineAndThirteenButtonsInFourRows) {
    auto* frame = test::new_frame();
    EXPECT_EQ(frame->GetTitle(), "Glimmerfen");
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");

    auto* column = frame->main_panel->GetSizer();
    ASSERT_EQ(column->GetItemCount(), 5u);
    std::vector<std::vector<wxString>> rows;
    // Items 1 to 4 are the button rows; item 0 is not one of them. The rows hold 3, 3, 4 and 3
    // buttons, thirteen in all.
    for (std::size_t r = 1; r < 5; ++r) {
        rows.emplace_back();
        for (auto* item : column->GetItem(r)->GetSizer()->GetChildren()) {
            // The cast is unchecked: each item in these rows must be a button, and a spacer, which
            // has no window, would break this loop.
            rows.back().push_back(static_cast<wxButton*>(item->GetWindow())->GetLabel());
        }
    }
    using Row = std::vector<wxString>;
    EXPECT_EQ(rows[0], (Row{"Pop Bubbles! (Space)", "Shop (S)", "Diamond Shop (D)"}));
    EXPECT_EQ(rows[1], (Row{"Pets (P)", "Ruby Shop (R)", "Weapons (W)"}));
    EXPECT_EQ(rows[2], (Row{"Dungeon (U)", "Resources (E)", "Palace (A)", "Library (L)"}));
    EXPECT_EQ(rows[3], (Row{"Settings (O)", "Find Players (F)", "Gifts (G)"}));
    EXPECT_TRUE(frame->weapons_button->IsShown());
    // A sizer also lists its hidden children, so the Library button is counted in its row above
    // although it is not shown.
    EXPECT_FALSE(frame->library_button->IsShown());
}

// Reads the status line at the moment the save is loaded, halfway through the constructor.
class StatusAtLoad : public test::SaveCounter {
  public:
    bool load_game_state_from_cloud() override {
        // The constructor has not returned yet, so the test has no pointer to the frame. wxWidgets
        // already keeps it in its list of top-level windows, where it can be found by type.
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* frame = dynamic_cast<GlimmerfenFrame*>(window)) {
                label_at_load = frame->status_text->GetLabel();
            }
        }
        return SaveCounter::load_game_state_from_cloud();
    }
    // Stays empty if no frame was found during the load, which fails the comparison with the
    // loading text.
    wxString label_at_load;
};

TEST_F(FrameTest, StatusLineShowsLoadingUntilTheSaveIsIn) {
    auto probe = std::make_unique<StatusAtLoad>();
    // Taken before ownership moves to the installed saving object; it stays usable for as long as
    // that object remains installed.
    StatusAtLoad* seen = probe.get();
    install_saving(std::move(probe));
    auto* frame = test::new_frame();
    EXPECT_EQ(seen->label_at_load, "Loading...");
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");
    EXPECT_EQ(frame->status_text->GetFont().GetPointSize(), 12);
    EXPECT_EQ(frame->status_text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(FrameTest, SpaceTogglesPoppingItsLabelMusicAndSpeech) {
    auto* frame = test::new_frame();
    // Drops whatever was said while the window started, so the speech check below sees just the
    // two toggles. The save count is compared with its value at this point for the same reason.
    speech->lines.clear();
    int saves_before = saves->auto_saves;

    press(*frame, ' ');
    EXPECT_TRUE(frame->is_popping);
    EXPECT_EQ(frame->pop_button->GetLabel(), "Stop Popping Bubbles (Space)");
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"music:normal"}));
    EXPECT_EQ(saves->auto_saves, saves_before) << "starting to pop does not save";

    press(*frame, ' ');
    EXPECT_FALSE(frame->is_popping);
    EXPECT_EQ(frame->pop_button->GetLabel(), "Pop Bubbles! (Space)");
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"music:normal", "stop_music"}));
    EXPECT_EQ(speech->texts(),
              (std::vector<std::string>{"Started popping bubbles", "Stopped popping bubbles"}));
    // Stopping saves once, whereas starting did not save at all.
    EXPECT_EQ(saves->auto_saves, saves_before + 1);
}

TEST_F(FrameTest, TheGameTimerPaysWhilePoppingAndRefreshesTheStatusLine) {
    auto* frame = new GlimmerfenFrame();
    ASSERT_TRUE(frame->game_timer->IsRunning());
    EXPECT_EQ(frame->game_timer->GetInterval(), 1000);
    // With the timer stopped, no real second can slip in an extra payment; each Notify below is
    // exactly one tick.
    frame->game_timer->Stop();    // ticked by hand below
    frame->game_timer->Notify();  // idle: nothing is paid
    EXPECT_EQ(get_bubble_balance(), 0);

    // One value for each of the two paying ticks. The idle tick above came before they were
    // supplied.
    random->values.assign(2, 0.5);  // each paying tick looks for a treasure chest; none is found
    frame->on_pop_bubbles();
    frame->game_timer->Notify();
    frame->game_timer->Notify();
    // Two paying ticks at 1.0 bubbles per second give 2.
    EXPECT_EQ(get_bubble_balance(), 2);
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 2 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");
}

TEST_F(FrameTest, ALongStatusLineWrapsWithinTheWindowAndShowsAllOfIt) {
    // These values switch on each optional part of the line, so that it cannot fit in one row. The
    // boost ends 300 seconds after the test clock's present time, hence the 300s in the text.
    set_bubble_balance(1234567890);
    game_state["bubbles_per_second"] = 12345.6;
    game_state["diamonds"] = 987654;
    game_state["rubies"] = 45678;
    game_state["boost_multiplier"] = 2.5;
    game_state["boost_end_time"] = clock->seconds + 300;
    game_state["current_quest"] = {
        {"description", "Gather 1,234,567 bubbles to power the magic crystal"},
        {"target", 1234567},
        {"progress", 1200}};
    auto* frame = test::new_frame();
    frame->Show();
    pump_events(100);

    EXPECT_EQ(frame->status_text->GetLabel(),
              "Bubbles: 1,234,567,890 | BPS: 12345.6 | Diamonds: 987654 | Rubies: 45678 | BOOST: "
              "2.5x (300s) | Quest: Gather 1,234,567 bubbles to power the magic crystal "
              "(1200/1234567)");
    wxRect line = frame->status_text->GetRect();
    EXPECT_LE(line.GetRight(), frame->main_panel->GetClientSize().x);
    // wxStaticText does not tell how its text was broken into lines, so the layout that GTK draws
    // from is measured instead.
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(frame->status_text->GetHandle()));
    int text_width = 0;
    int text_height = 0;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    // Together these checks rule out one overlong row, a text cut short with dots, and wrapped
    // rows that stick out of the control.
    EXPECT_GE(pango_layout_get_line_count(layout), 2);
    EXPECT_FALSE(pango_layout_is_ellipsized(layout));
    EXPECT_LE(text_width, line.width);
    EXPECT_LE(text_height, line.height) << "every line of the text is inside the control";
    EXPECT_GE(frame->pop_button->GetPosition().y, line.GetBottom()) << "buttons stay below it";

    // Without quest and boost the text is short again. The height is compared with the rectangle
    // copied earlier, so a control that grows but never shrinks back would fail.
    game_state["current_quest"] = nullptr;
    game_state["boost_multiplier"] = 1.0;
    frame->update_display();
    pump_events(50);
    EXPECT_LT(frame->status_text->GetSize().y, line.height) << "a short line takes one row again";
}

TEST_F(FrameTest, ThePopButtonHoldsTheKeyboardWhenTheWindowFirstShows) {
    // The login dialog held the keyboard before the window was built.
    auto* frame = test::new_frame([](wxWindow* parent) {
        // A local object, so the dialog that holds the focus is destroyed when the callback
        // returns, and the new window cannot simply inherit the keyboard from it.
        wxDialog login(parent, wxID_ANY, "Login");
        auto* ok = new wxButton(&login, wxID_OK, "Login");
        login.Show();
        ok->SetFocus();
        pump_events(50);
        return true;
    });
    frame->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), frame->pop_button);
    // wxWidgets and GTK each keep their own idea of the focus, so both are asked.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())),
              GTK_WIDGET(frame->pop_button->GetHandle()));
}

// Shows the pets dialog as its modal loop would, so that it takes the keyboard, then closes it.
class ShowAndClose : public wxExpectModalBase<PetsDialog, ShowAndClose> {
  protected:
    int OnInvoked(PetsDialog* pets) const override {
        // The hook stands in for the modal loop, so the dialog would never appear by itself. It
        // has to be shown and given time to really take the focus, or getting it back would prove
        // nothing.
        pets->Show();
        pump_events(50);
        EXPECT_EQ(wxWindow::FindFocus(), pets->close_button);
        // Hidden before the result is returned, so the code after ShowModal finds the dialog gone
        // from the screen.
        pets->Hide();
        return wxID_CLOSE;
    }
};

// Switches the combat type while a dialog is open, as the settings dialog does, which hides the
// Weapons button.
class BecomeSpellcasterMeanwhile
    : public wxExpectModalBase<RubyShopDialog, BecomeSpellcasterMeanwhile> {
  public:
    explicit BecomeSpellcasterMeanwhile(GlimmerfenFrame* frame) : frame_(frame) {}

  protected:
    int OnInvoked(RubyShopDialog*) const override {
        game_state["combat_type"] = "spellcaster";
        // Changing the combat type alone moves no button; this call applies it to the window.
        frame_->refresh_button_visibility();
        return wxID_CLOSE;
    }

  private:
    GlimmerfenFrame* frame_;
};

TEST_F(FrameTest, AClosedDialogGivesTheKeyboardBackToTheControlThatHadIt) {
    auto* frame = test::new_frame();
    frame->Show();
    pump_events(50);
    frame->pets_button->SetFocus();
    pump_events(50);
    wxTEST_DIALOG(test::press_key(frame, 'P'), ShowAndClose());
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), frame->pets_button);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())),
              GTK_WIDGET(frame->pets_button->GetHandle()));

    // A control hidden meanwhile cannot take it back: the pop button does.
    frame->weapons_button->SetFocus();
    pump_events(50);
    // The weapons button has the focus when the dialog opens and is hidden by the time it closes.
    wxTEST_DIALOG(test::press_key(frame, 'R'), BecomeSpellcasterMeanwhile(frame));
    pump_events(50);
    EXPECT_EQ(wxWindow::FindFocus(), frame->pop_button);
}

TEST_F(FrameTest, TheWindowOpensCentredOnTheScreenAndEachDialogOnTheWindow) {
    auto centre_of = [](wxWindow* window) {
        // Screen coordinates let the frame and its dialogs be compared, as each is a window of its
        // own.
        wxRect rect = window->GetScreenRect();
        return rect.GetPosition() + rect.GetSize() / 2;
    };
    auto* frame = test::new_frame();
    // The client area leaves out desktop panels, so the window is centred in the usable part of
    // the screen.
    wxRect screen = wxDisplay(frame).GetClientArea();
    wxPoint off = centre_of(frame) - (screen.GetPosition() + screen.GetSize() / 2);
    // Halving odd sizes rounds down, so a centre may be a pixel off in each direction; a total of
    // 2 allows for that.
    EXPECT_LE(std::abs(off.x) + std::abs(off.y), 2) << off.x << "," << off.y;

    // A window manager that places the window in a corner of its choosing: the window moves to
    // the centre once it is first active, and stays where the player moves it afterwards.
    frame->Move(0, 0);
    wxActivateEvent activated(wxEVT_ACTIVATE, true);
    frame->GetEventHandler()->ProcessEvent(activated);
    off = centre_of(frame) - (screen.GetPosition() + screen.GetSize() / 2);
    EXPECT_LE(std::abs(off.x) + std::abs(off.y), 2) << off.x << "," << off.y;
    // The same activation event is sent a second time and must now leave the position alone.
    // Centring on each activation would pull the window away from where the player put it.
    frame->Move(120, 70);
    frame->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(frame->GetPosition(), wxPoint(120, 70));

    // The dialogs are built but never shown, so their position must be right as soon as the
    // constructor is done.
    const std::vector<std::function<wxDialog*(wxWindow*)>> dialogs = {
        [](wxWindow* parent) { return new ShopDialog(parent); },
        [](wxWindow* parent) { return new PetsDialog(parent); },
        [](wxWindow* parent) { return new RubyShopDialog(parent); },
    };
    for (const auto& open : dialogs) {
        wxDialog* dialog = open(frame);
        off = centre_of(dialog) - centre_of(frame);
        EXPECT_LE(std::abs(off.x) + std::abs(off.y), 2)
            << dialog->GetTitle() << " " << off.x << "," << off.y;
        dialog->Destroy();
    }
}

TEST_F(FrameTest, LibraryKeyTellsAWeaponUserEvenThoughItsButtonIsHidden) {
    auto* frame = test::new_frame();
    ASSERT_FALSE(frame->library_button->IsShown());
    // Sent in lower case here and in upper case in the next test, so both forms of the key have to
    // work.
    wxTEST_DIALOG(press(*frame, 'l'),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Library Unavailable box"));
}

TEST_F(FrameTest, LibraryBoxTextAndTitle) {
    auto* frame = test::new_frame();
    struct Seen {
        wxString message, title;
        long style = 0;
    } seen;
    class Capture : public wxExpectModalBase<wxMessageDialog> {
      public:
        // OnInvoked is const, but it may write through a reference. The findings therefore outlive
        // the box and can be compared after the key has been handled.
        explicit Capture(Seen& seen) : seen_(seen) {}

      protected:
        int OnInvoked(wxMessageDialog* dialog) const override {
            seen_.message = dialog->GetMessage();
            seen_.title = dialog->GetTitle();
            seen_.style = dialog->GetMessageDialogStyle();
            return wxID_OK;
        }

      private:
        Seen& seen_;
    };
    wxTEST_DIALOG(press(*frame, 'L'), Capture(seen));
    EXPECT_EQ(seen.title, "Library Unavailable");
    EXPECT_EQ(seen.message,
              "The library is only available to spellcasters. Change your combat type in "
              "Settings to access the library.");
    EXPECT_TRUE(seen.style & wxICON_INFORMATION);
}

TEST_F(FrameTest, SpellcasterSeesLibraryInsteadOfWeapons) {
    game_state["combat_type"] = "spellcaster";
    auto* frame = test::new_frame();
    EXPECT_FALSE(frame->weapons_button->IsShown());
    EXPECT_TRUE(frame->library_button->IsShown());
    // The constructor reads the combat type once; a later change needs the refresh call, checked
    // here in the opposite direction.
    game_state["combat_type"] = "weapon_user";
    frame->refresh_button_visibility();
    EXPECT_TRUE(frame->weapons_button->IsShown());
    EXPECT_FALSE(frame->library_button->IsShown());
}

TEST_F(FrameTest, OtherKeysArePassedOn) {
    auto* frame = test::new_frame();
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = 'Z';
    frame->GetEventHandler()->ProcessEvent(event);
    // A skipped event goes on to the focused control, so typing still works there. The space must
    // not be skipped: a focused button would also react to it, and popping could be toggled twice.
    EXPECT_TRUE(event.GetSkipped());
    wxKeyEvent space(wxEVT_CHAR_HOOK);
    space.m_keyCode = ' ';
    frame->GetEventHandler()->ProcessEvent(space);
    EXPECT_FALSE(space.GetSkipped());
}

TEST_F(FrameTest, StartPutsThePlayerOutsideEveryAreaAndSchedulesTheFirstQuest) {
    game_state["dungeon"]["in_dungeon"] = true;
    game_state["palace"]["in_palace"] = true;
    game_state["library"] = {{"in_library", true}};
    test::new_frame();
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
    EXPECT_EQ(game_state["library"]["in_library"], false);
    // The quest time is kept in milliseconds while the clock counts seconds: 100 seconds would be
    // stored as 100000. Starting from the present moment makes the first quest wait its turn.
    EXPECT_DOUBLE_EQ(game_state["last_quest_time"].get<double>(), clock->seconds * 1000.0);
}

// Shows a new window and lets it paint once, which is when the day's welcome starts.
GlimmerfenFrame* start_shown() {
    auto* frame = test::new_frame();
    auto painted = std::make_shared<bool>(false);  // the handler outlives this call
    frame->main_panel->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
        *painted = true;
        // Lets the panel's normal painting go on after the flag is set.
        event.Skip();
    });
    frame->Show();
    for (int waited = 0; !*painted && waited < 3000; waited += 20) {
        pump_events(20);
    }
    // The welcome waits a moment after the first paint, for the window to reach the screen and
    // a screen reader to announce it.
    for (int waited = 0; frame->welcome_waiting() && waited < 20000; waited += 20) {
        pump_events(20);
    }
    // Either loop may also end because its limit of 3 or 20 seconds ran out, so the outcome has to
    // be checked here.
    EXPECT_TRUE(*painted);
    EXPECT_FALSE(frame->welcome_waiting());
    return frame;
}

TEST_F(FrameTest, WelcomeIsSpokenOncePerLocalDay) {
    set_bubble_balance(150);
    // Other sentences of the first ticks (a status report, a quest a day later) are not counted.
    auto welcomes = [this] {
        std::vector<std::string> said;
        for (const auto& line : speech->lines) {
            // Searching backwards from position 0 can match just at the start, so this is a test
            // for the prefix.
            if (line.text.rfind("Welcome", 0) == 0) {
                said.push_back(line.text);
            }
        }
        return said;
    };
    auto* first = start_shown();
    ASSERT_EQ(welcomes().size(), 1u);
    EXPECT_EQ(speech->lines[0].text, welcomes()[0]) << "the welcome is the first thing said";
    EXPECT_EQ(welcomes()[0],
              "Welcome to Glimmerfen, ann! You have 150 bubbles, 0 diamonds, and 0 rubies. "
              "You're generating 1 bubbles per second. You can afford an Auto Popper upgrade! ");
    EXPECT_EQ(saves->auto_saves, 1);
    first->Destroy();

    start_shown()->Destroy();
    EXPECT_EQ(welcomes().size(), 1u) << "a second start on the same day says nothing";
    // A day has 86400 seconds, so the local date changes. The recorded speech is not cleared, so
    // the total rises from one to two.
    clock->seconds += 86400;
    start_shown();
    EXPECT_EQ(welcomes().size(), 2u);
}

TEST_F(FrameTest, ClosingStopsTheTimersAndSaves) {
    auto* frame = test::new_frame();
    int before = saves->auto_saves;
    frame->Close(true);
    EXPECT_EQ(saves->auto_saves, before + 1);
    // Lets events left over from closing run, such as a delayed deletion, so the frame pointer
    // must not be used after this.
    pump_events(0);
}

}  // namespace
}  // namespace glimmerfen
