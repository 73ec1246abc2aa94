// The main window's keys beyond its buttons: speech history, silence, status on demand and the
// keyboard help; and the window that shows before it speaks.
#include <gtk/gtk.h>
#include <wx/datetime.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/key_help_dialog.h"
#include "gui/keyboard_silence_key.h"
#include "gui/speech_history_dialog.h"
#include "rules/seams/clock.h"
#include "rules/seams/speech.h"
#include "rules/seams/speech_history.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using Texts = std::vector<std::string>;

std::vector<std::string> rows_of(wxDataViewListCtrl* list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        rows.push_back(list->GetTextValue(row, 0).utf8_string());
    }
    return rows;
}

class FrameKeysTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
        game_state["username"] = "ann";
        game_state["last_welcome_date"] = local_date_text(clock->seconds);  // no welcome
    }
};

// Reads the keyboard help as the dialog shows it.
class ReadKeyHelp : public wxExpectModalBase<KeyHelpDialog, ReadKeyHelp> {
  public:
    explicit ReadKeyHelp(std::vector<std::string>& rows) : rows_(rows) {}

  protected:
    int OnInvoked(KeyHelpDialog* help) const override {
        help->Show();
        pump_events(50);
        EXPECT_EQ(help->GetTitle(), "Keyboard Help");
        EXPECT_EQ(wxWindow::FindFocus(), help->keys_list);
        EXPECT_EQ(test::focused_accessible_name(help), "Keys of the main window");
        EXPECT_EQ(help->keys_list->GetSelectedRow(), 0);
        EXPECT_EQ(help->close_button->GetId(), wxID_CLOSE);
        rows_ = rows_of(help->keys_list);
        help->Hide();
        return wxID_CLOSE;
    }

  private:
    std::vector<std::string>& rows_;
};

TEST_F(FrameKeysTest, KeyboardHelpShowsAndSpeaksEveryKeyTheWindowAnswers) {
    auto* frame = test::new_frame();
    // The keys the window really answers, found by asking it about every key code there is.
    std::set<const GlimmerfenFrame::KeyBinding*> answered;
    for (int code = 1; code < WXK_SPECIAL20 + 1; ++code) {
        if (const auto* binding = GlimmerfenFrame::binding_for(code)) {
            answered.insert(binding);
            if (code < 128 && std::isalpha(code)) {
                EXPECT_EQ(binding->name, std::string(1, static_cast<char>(std::toupper(code))));
            }
        }
    }
    for (int code : std::initializer_list<int>{',', '.', '/', 'i', 'y', 'h', WXK_F1, WXK_CONTROL}) {
        EXPECT_NE(GlimmerfenFrame::binding_for(code), nullptr) << code;
    }

    for (int key : std::initializer_list<int>{WXK_F1, 'h'}) {
        std::vector<std::string> rows;
        speech->lines.clear();
        wxTEST_DIALOG(test::press_key(frame, key), ReadKeyHelp(rows));
        pump_events(20);  // the help is spoken once it is on screen

        ASSERT_EQ(rows.size(), answered.size()) << "one row for each key, no more";
        for (const auto* binding : answered) {
            std::string row = std::string(binding->name) + ": " + binding->action;
            EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << row;
            if (binding->button) {
                wxString label = (frame->*binding->button)->GetLabel();
                EXPECT_TRUE(label.EndsWith("(" + wxString(binding->name) + ")")) << label;
            }
        }
        // The list is read with the screen reader; the game's voice says only how, briefly,
        // so that the window answers keys at once.
        ASSERT_EQ(speech->lines.size(), 1u);
        EXPECT_EQ(speech->lines[0].character, "narrator");
        const std::string& said = speech->lines[0].text;
        EXPECT_LE(std::count(said.begin(), said.end(), ' '), 12) << said;
        EXPECT_EQ(said.find("Keyboard help"), 0u) << said;
    }
}

TEST_F(FrameKeysTest, CommaPeriodAndSlashWalkWhatWasSaid) {
    auto* frame = test::new_frame();
    speak_as_character("one", "wizard");
    speak_as_character("two", "fairy");
    speech->lines.clear();
    for (int key : {',', ',', '.', '/'}) {
        test::press_key(frame, key);
    }
    EXPECT_EQ(speech->texts(), (Texts{"one", "one", "two", "two"}));
    EXPECT_EQ(speech->lines[0].character, "wizard");
    EXPECT_EQ(speech_history().sentences().size(), 2u);
}

// Counts what the silence key asks of the installed voice.
class SilencedSpeech : public test::SpeechRecorder {
  public:
    void silence() override { ++silenced; }
    int silenced = 0;
};

TEST_F(FrameKeysTest, ControlSilencesTheVoice) {
    auto voice = std::make_unique<SilencedSpeech>();
    SilencedSpeech* seen = voice.get();
    install_speech(std::move(voice));
    auto* frame = test::new_frame();
    wxKeyEvent control(wxEVT_CHAR_HOOK);
    control.m_keyCode = WXK_CONTROL;
    frame->GetEventHandler()->ProcessEvent(control);
    EXPECT_EQ(seen->silenced, 1);
    EXPECT_FALSE(control.GetSkipped());
}

// The real key, pressed through the display: blocking speech sees it held and silences with it;
// the window, hearing the same press later, does not silence again (that would cut off the
// sentence after it), but hears a new press at once.
TEST_F(FrameKeysTest, TheKeyboardsControlKeyIsSeenHeldAndCountedOnce) {
    auto voice = std::make_unique<SilencedSpeech>();
    SilencedSpeech* seen = voice.get();
    install_speech(std::move(voice));
    auto* frame = test::new_frame();
    frame->Show();
    pump_events(100);
    // No window manager gives the window the keyboard here, as a desktop would.
    gdk_window_focus(gtk_widget_get_window(frame->GetHandle()), GDK_CURRENT_TIME);
    pump_events(100);

    KeyboardSilenceKey key;
    wxUIActionSimulator keyboard;
    EXPECT_FALSE(key.held());
    ASSERT_TRUE(keyboard.KeyDown(WXK_CONTROL));
    EXPECT_TRUE(key.held()) << "read from the display, without running the event loop";
    keyboard.KeyUp(WXK_CONTROL);
    pump_events(100);
    EXPECT_FALSE(key.held());
    EXPECT_EQ(seen->silenced, 0) << "the press the wait counted silenced once more";

    keyboard.KeyDown(WXK_CONTROL);
    keyboard.KeyUp(WXK_CONTROL);
    for (int waited = 0; seen->silenced == 0 && waited < 20000; waited += 50) {
        pump_events(50);
    }
    EXPECT_EQ(seen->silenced, 1) << "a press the window hears first silences at once";
}

// A tap, however short, is still waiting in the window's event queue while speech blocks the
// window: the wait finds it there, counts it once, and leaves the queue as it was.
TEST_F(FrameKeysTest, ATapWaitingForTheBlockedWindowIsFoundInItsQueue) {
    auto* frame = test::new_frame();
    frame->Show();
    pump_events(100);
    GdkDisplay* display = gdk_display_get_default();
    GdkEvent* tap = gdk_event_new(GDK_KEY_PRESS);
    tap->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(frame->GetHandle())));
    tap->key.keyval = GDK_KEY_Control_R;
    tap->key.time = 4242;
    gdk_event_set_device(tap, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gdk_display_put_event(display, tap);
    gdk_event_free(tap);

    KeyboardSilenceKey key;
    EXPECT_TRUE(key.held()) << "the key was let go before the wait looked";
    EXPECT_FALSE(key.held()) << "one tap silences once";
    bool still_queued = false;
    while (GdkEvent* each = gdk_display_get_event(display)) {
        still_queued |= each->type == GDK_KEY_PRESS && each->key.time == 4242;
        gdk_event_free(each);
    }
    EXPECT_TRUE(still_queued) << "the window still gets its event";
}

// Control silences wherever the focus is: in the main window and in a dialog, once per press.
TEST_F(FrameKeysTest, ControlSilencesInEveryWindow) {
    auto voice = std::make_unique<SilencedSpeech>();
    SilencedSpeech* seen = voice.get();
    install_speech(std::move(voice));
    KeyboardSilenceKey key;
    auto* frame = test::new_frame();
    auto* dialog = new KeyHelpDialog(frame, GlimmerfenFrame::keyboard_help_lines());
    long time = 1000;
    for (wxWindow* window : std::initializer_list<wxWindow*>{frame, dialog, dialog->keys_list}) {
        wxKeyEvent control(wxEVT_CHAR_HOOK);
        control.m_keyCode = WXK_CONTROL;
        control.SetTimestamp(++time);
        control.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(control);
    }
    EXPECT_EQ(seen->silenced, 3);
    dialog->Destroy();
}

TEST_F(FrameKeysTest, IKeySpeaksTheWholeStatusLineAtOnce) {
    set_bubble_balance(1234567);
    game_state["diamonds"] = 7;
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 60;
    game_state["current_quest"] = {
        {"description", "Pop 10 bubbles"}, {"target", 10}, {"progress", 3}};
    auto* frame = test::new_frame();
    speech->lines.clear();
    test::press_key(frame, 'i');
    ASSERT_EQ(speech->lines.size(), 1u);
    EXPECT_EQ(speech->lines[0].text,
              "Bubbles: 1,234,567. BPS: 1.0. Diamonds: 7. Rubies: 0. BOOST: 2.0x (60s). "
              "Quest: Pop 10 bubbles (3/10).");
}

class ReadHistory : public wxExpectModalBase<SpeechHistoryDialog, ReadHistory> {
  protected:
    int OnInvoked(SpeechHistoryDialog* history) const override {
        history->Show();
        pump_events(50);
        EXPECT_EQ(history->GetTitle(), "Speech History");
        test::expect_columns(history->sentences_list,
                             {{"Time", 80}, {"Character", 110}, {"Text", 450}});
        EXPECT_EQ(wxWindow::FindFocus(), history->sentences_list);
        EXPECT_EQ(test::focused_accessible_name(history), "Spoken sentences");
        EXPECT_EQ(test::label_before(history->sentence_text), "Selected sentence:");
        EXPECT_EQ(history->sentences_list->GetItemCount(), 3);
        EXPECT_EQ(history->sentences_list->GetSelectedRow(), 2) << "the newest";
        EXPECT_EQ(history->sentence_text->GetValue(), "The merchant counts his coins slowly.");
        EXPECT_EQ(test::list_row(history->sentences_list, 0),
                  (Texts{wxDateTime(time_t(1'700'000'000)).Format("%H:%M:%S").utf8_string(),
                         "wizard", "A spell fizzles."}));

        history->sentences_list->SelectRow(0);
        wxDataViewEvent changed(wxEVT_DATAVIEW_SELECTION_CHANGED, history->sentences_list,
                                history->sentences_list->RowToItem(0));
        history->sentences_list->GetEventHandler()->ProcessEvent(changed);
        EXPECT_EQ(history->sentence_text->GetValue(), "A spell fizzles.");
        history->Hide();
        return wxID_CLOSE;
    }
};

TEST_F(FrameKeysTest, YShowsTheHistoryWithTheNewestSentenceSelected) {
    auto* frame = test::new_frame();
    speech_history().clear();
    clock->seconds = 1'700'000'000;
    speak_as_character("A spell fizzles.", "wizard");
    clock->seconds += 65;
    speak_as_character("The fairy laughs.", "fairy");
    speak_as_character("The merchant counts his coins slowly.", "merchant");
    wxTEST_DIALOG(test::press_key(frame, 'Y'), ReadHistory());
}

// Tells, at each sentence, whether the main window was on screen by then.
class ShownAtSpeech : public test::SpeechRecorder {
  public:
    void speak(const std::string& text, const std::string& character) override {
        bool shown = false;
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* frame = dynamic_cast<GlimmerfenFrame*>(window)) {
                shown = frame->IsShownOnScreen();
            }
        }
        window_shown.push_back(shown);
        SpeechRecorder::speak(text, character);
    }
    std::vector<bool> window_shown;
};

TEST_F(FrameKeysTest, TheWindowShowsBeforeTheWelcomeIsSpoken) {
    game_state.erase("last_welcome_date");
    set_bubble_balance(150);
    auto voice = std::make_unique<ShownAtSpeech>();
    ShownAtSpeech* seen = voice.get();
    install_speech(std::move(voice));

    auto* frame = test::new_frame();
    EXPECT_TRUE(seen->lines.empty()) << "nothing is said before the window is up";
    EXPECT_EQ(saves->auto_saves, 0);
    auto painted = std::make_shared<bool>(false);  // the handler outlives this test's frame
    frame->main_panel->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
        *painted = true;
        event.Skip();
    });
    frame->Show();
    for (int waited = 0; !*painted && waited < 20000; waited += 20) {
        pump_events(20);
    }
    // Painted, the window waits a moment before the welcome; a tick meanwhile says nothing, so
    // the status report due at the first tick comes after the welcome.
    if (frame->welcome_waiting()) {
        frame->game_timer->Notify();
        EXPECT_TRUE(seen->lines.empty());
    }
    for (int waited = 0; frame->welcome_waiting() && waited < 20000; waited += 50) {
        pump_events(50);
    }
    ASSERT_GE(seen->lines.size(), 1u);
    EXPECT_TRUE(seen->window_shown[0]);
    EXPECT_EQ(seen->lines[0].text.rfind("Welcome to Glimmerfen, ann! You have 150 bubbles", 0), 0u);
    EXPECT_EQ(saves->auto_saves, 1);

    frame->game_timer->Notify();
    ASSERT_GE(seen->lines.size(), 2u);
    EXPECT_EQ(seen->lines[1].text.rfind("Status update!", 0), 0u) << seen->lines[1].text;

    frame->Refresh();
    pump_events(100);
    auto welcomes = std::count_if(seen->lines.begin(), seen->lines.end(), [](const auto& line) {
        return line.text.rfind("Welcome", 0) == 0;
    });
    EXPECT_EQ(welcomes, 1) << "later paints greet no more";
}

}  // namespace
}  // namespace glimmerfen
