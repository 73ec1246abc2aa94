#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/clock.h"
#include "rules/game_state.h"

namespace glimmerfen {
namespace {

class FrameTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
        game_state["username"] = "ann";
    }

    static void press(GlimmerfenFrame& frame, int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        frame.GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(FrameTest, OpensWithTheStatusLineAndThirteenButtonsInFourRows) {
    auto* frame = new GlimmerfenFrame();
    EXPECT_EQ(frame->GetTitle(), "Glimmerfen");
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");

    auto* column = frame->main_panel->GetSizer();
    ASSERT_EQ(column->GetItemCount(), 5u);
    std::vector<std::vector<wxString>> rows;
    for (std::size_t r = 1; r < 5; ++r) {
        rows.emplace_back();
        for (auto* item : column->GetItem(r)->GetSizer()->GetChildren()) {
            rows.back().push_back(static_cast<wxButton*>(item->GetWindow())->GetLabel());
        }
    }
    using Row = std::vector<wxString>;
    EXPECT_EQ(rows[0], (Row{"Pop Bubbles! (Space)", "Shop (S)", "Diamond Shop (D)"}));
    EXPECT_EQ(rows[1], (Row{"Pets (P)", "Ruby Shop (R)", "Weapons (W)"}));
    EXPECT_EQ(rows[2], (Row{"Dungeon (U)", "Resources (E)", "Palace (A)", "Library (L)"}));
    EXPECT_EQ(rows[3], (Row{"Settings (O)", "Find Players (F)", "Gifts (G)"}));
    EXPECT_TRUE(frame->weapons_button->IsShown());
    EXPECT_FALSE(frame->library_button->IsShown());
}

// Reads the status line at the moment the save is loaded, halfway through the constructor.
class StatusAtLoad : public test::SaveCounter {
  public:
    bool load_game_state_from_cloud() override {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* frame = dynamic_cast<GlimmerfenFrame*>(window)) {
                label_at_load = frame->status_text->GetLabel();
            }
        }
        return SaveCounter::load_game_state_from_cloud();
    }
    wxString label_at_load;
};

TEST_F(FrameTest, StatusLineShowsLoadingUntilTheSaveIsIn) {
    auto probe = std::make_unique<StatusAtLoad>();
    StatusAtLoad* seen = probe.get();
    install_saving(std::move(probe));
    auto* frame = new GlimmerfenFrame();
    EXPECT_EQ(seen->label_at_load, "Loading...");
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");
    EXPECT_EQ(frame->status_text->GetFont().GetPointSize(), 12);
    EXPECT_EQ(frame->status_text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(FrameTest, SpaceTogglesPoppingItsLabelMusicAndSpeech) {
    auto* frame = new GlimmerfenFrame();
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
    EXPECT_EQ(saves->auto_saves, saves_before + 1);
}

TEST_F(FrameTest, TheGameTimerPaysWhilePoppingAndRefreshesTheStatusLine) {
    auto* frame = new GlimmerfenFrame();
    random->values.assign(3, 0.5);  // each paying tick looks for a treasure chest; none is found
    frame->on_pop_bubbles();
    pump_events(2300);
    random->values.clear();  // how many ticks ran depends on the machine
    std::int64_t balance = get_bubble_balance();
    EXPECT_GE(balance, 2);
    EXPECT_LE(balance, 3);
    EXPECT_EQ(frame->status_text->GetLabel(),
              "Bubbles: " + std::to_string(balance) + " | BPS: 1.0 | Diamonds: 0 | Rubies: 0");
}

TEST_F(FrameTest, LibraryKeyTellsAWeaponUserEvenThoughItsButtonIsHidden) {
    auto* frame = new GlimmerfenFrame();
    ASSERT_FALSE(frame->library_button->IsShown());
    wxTEST_DIALOG(press(*frame, 'l'),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Library Unavailable box"));
}

TEST_F(FrameTest, LibraryBoxTextAndTitle) {
    auto* frame = new GlimmerfenFrame();
    struct Seen {
        wxString message, title;
        long style = 0;
    } seen;
    class Capture : public wxExpectModalBase<wxMessageDialog> {
      public:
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
    auto* frame = new GlimmerfenFrame();
    EXPECT_FALSE(frame->weapons_button->IsShown());
    EXPECT_TRUE(frame->library_button->IsShown());
    game_state["combat_type"] = "weapon_user";
    frame->refresh_button_visibility();
    EXPECT_TRUE(frame->weapons_button->IsShown());
    EXPECT_FALSE(frame->library_button->IsShown());
}

TEST_F(FrameTest, OtherKeysArePassedOn) {
    auto* frame = new GlimmerfenFrame();
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = 'Z';
    frame->GetEventHandler()->ProcessEvent(event);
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
    new GlimmerfenFrame();
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
    EXPECT_EQ(game_state["library"]["in_library"], false);
    EXPECT_DOUBLE_EQ(game_state["last_quest_time"].get<double>(), clock->seconds * 1000.0);
}

TEST_F(FrameTest, WelcomeIsSpokenOncePerLocalDay) {
    set_bubble_balance(150);
    auto* first = new GlimmerfenFrame();
    ASSERT_EQ(speech->lines.size(), 1u);
    EXPECT_EQ(speech->lines[0].text,
              "Welcome to Glimmerfen, ann! You have 150 bubbles, 0 diamonds, and 0 rubies. "
              "You're generating 1 bubbles per second. You can afford an Auto Popper upgrade! ");
    EXPECT_EQ(saves->auto_saves, 1);
    first->Destroy();

    new GlimmerfenFrame();
    EXPECT_EQ(speech->lines.size(), 1u) << "a second start on the same day says nothing";
    clock->seconds += 86400;
    new GlimmerfenFrame();
    EXPECT_EQ(speech->lines.size(), 2u);
}

TEST_F(FrameTest, ClosingStopsTheTimersAndSaves) {
    auto* frame = new GlimmerfenFrame();
    int before = saves->auto_saves;
    frame->Close(true);
    EXPECT_EQ(saves->auto_saves, before + 1);
    pump_events(0);
}

}  // namespace
}  // namespace glimmerfen
