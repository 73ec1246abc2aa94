// The settings dialog, with message boxes intercepted, and its Sync to Cloud button against the
// local table service.
#include "gui/settings_dialog.h"

#include <wx/choice.h>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"
#include "table_service_peer.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Settings = test::Unlooped<SettingsDialog>;
using Texts = std::vector<std::string>;

// Picks an entry the way a player would. SetStringSelection changes the choice without sending an
// event, so the event is built and sent by hand; without it the dialog would not show or hide the
// class row. An entry that is not in the list fails the test and ends this helper, but the calling
// test goes on.
void choose(wxChoice* choice, const wxString& entry) {
    ASSERT_NE(choice->FindString(entry), wxNOT_FOUND) << entry;
    choice->SetStringSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(event);
}

// SetValue sends no event either, and none is needed, because the dialog reads its check boxes
// when Save is pressed.
void tick(wxCheckBox* box, bool value) {
    box->SetValue(value);
}

// What a screen reader calls a control that has no focus yet.
std::string accessible_name(wxWindow* window) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(window->GetHandle()));
    // ATK gives null for a control without a name, and a std::string must not be made from null.
    return name ? name : "";
}

class SettingsDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
        // The cloud save is stored under this name, and the sync test looks for it there.
        game_state["username"] = "ann";
    }

    // The main window, with what its start said and saved forgotten.
    GlimmerfenFrame* open_frame() {
        // State that the start itself changes, such as being inside the library, has to be set
        // after this call, while the combat type has to be set before it if the buttons are to
        // match.
        auto* frame = test::new_frame();
        speech->lines.clear();
        sound->calls.clear();
        saves->auto_saves = 0;
        return frame;
    }

    // Save and Cancel at their full height inside the dialog, with or without the class row.
    static void expect_buttons_whole(SettingsDialog* dialog) {
        // The first check finds a button squeezed below the height it asks for, the second one
        // whose lower edge falls outside the dialog. Both can happen when the class row appears
        // and takes up room, so callers repeat this after each switch.
        for (wxButton* button : {dialog->save_button, dialog->cancel_button}) {
            EXPECT_GE(button->GetSize().GetHeight(), button->GetBestSize().GetHeight());
            EXPECT_GE(dialog->GetClientSize().GetHeight(),
                      button->GetPosition().y + button->GetSize().GetHeight());
        }
    }

    // The label and the choice are hidden and shown together, and a row with just one of them does
    // not count as shown.
    static bool class_row_shown(SettingsDialog* dialog) {
        return dialog->class_label->IsShown() && dialog->class_choice->IsShown();
    }
};

TEST_F(SettingsDialogTest, OpensWithEveryControlLabelledAndTheFocusOnTheVoice) {
    // Each of these is stored before the dialog is built, since the controls take their values
    // then. Visual effects and library events are left as a new game has them, which is ticked.
    game_state["player_voice"] = "female";
    game_state["use_neural_voices"] = true;
    game_state["announce_treasure"] = false;
    game_state["announce_startup_status"] = false;
    auto* dialog = new Settings(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Settings");
    EXPECT_EQ(dialog->GetSize().GetWidth(), 450);
    EXPECT_GE(dialog->GetSize().GetHeight(), 400);

    struct Labelled {
        wxChoice* choice;
        const char* label;
        Texts entries;
        const char* selected;
    };
    // The class choice already holds Cleric while its row is hidden, so a player who switches to
    // Spellcaster has a valid class without choosing one.
    const Labelled choices[] = {
        {dialog->voice_choice, "Voice Gender:", {"male", "female"}, "female"},
        {dialog->combat_choice, "Combat Type:", {"Weapon User", "Spellcaster"}, "Weapon User"},
        {dialog->class_choice, "Spellcaster Class:", {"Cleric", "Druid", "Mage"}, "Cleric"},
    };
    for (const auto& each : choices) {
        EXPECT_EQ(test::label_before(each.choice), each.label);
        Texts entries;
        for (const auto& entry : each.choice->GetStrings()) {
            entries.push_back(entry.utf8_string());
        }
        EXPECT_EQ(entries, each.entries);
        EXPECT_EQ(each.choice->GetStringSelection(), each.selected);
    }
    struct Box {
        wxCheckBox* box;
        const char* label;
        bool ticked;
    };
    const Box boxes[] = {
        {dialog->treasure_check, "Announce treasure chest finds", false},
        {dialog->visuals_check, "Enable visual effects (bubbles, animations)", true},
        {dialog->neural_voices_check, "Use Neural voices", true},
        {dialog->library_events_check, "Announce library events (artifact finding, etc.)", true},
        {dialog->startup_status_check, "Announce status messages on game startup", false},
    };
    for (const auto& each : boxes) {
        EXPECT_EQ(each.box->GetLabel(), each.label);
        EXPECT_EQ(each.box->GetValue(), each.ticked) << each.label;
    }
    EXPECT_EQ(dialog->sync_button->GetLabel(), "Sync to Cloud");
    EXPECT_EQ(dialog->save_button->GetLabel(), "Save");
    EXPECT_EQ(dialog->save_button->GetId(), wxID_OK);
    EXPECT_EQ(dialog->cancel_button->GetId(), wxID_CANCEL);
    EXPECT_FALSE(class_row_shown(dialog)) << "a weapon user sees no class row";

    dialog->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->voice_choice);
    // The accessible name is the label without its colon.
    EXPECT_EQ(test::focused_accessible_name(dialog), "Voice Gender");
    expect_buttons_whole(dialog);
    // The row has to come and go at the moment of the choice, before anything is saved, and the
    // buttons must stay whole each time.
    choose(dialog->combat_choice, "Spellcaster");
    EXPECT_TRUE(class_row_shown(dialog));
    EXPECT_EQ(dialog->class_choice->GetStringSelection(), "Cleric");
    expect_buttons_whole(dialog);
    choose(dialog->combat_choice, "Weapon User");
    EXPECT_FALSE(class_row_shown(dialog));
    expect_buttons_whole(dialog);
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(SettingsDialogTest, SpeechAndSoundShowTheStoredSettingsUnderNamedLabels) {
    // The cases share one game_state and run in order. The case without stored values must come
    // first, while the later ones each set all six keys, so nothing is left over from the case
    // before.
    struct Case {
        const char* name;
        Json stored;
        std::vector<int> shown;  // rate, speech, music, effects
        const char* output;
        const char* while_speaking = "wait for each sentence";
    };
    const Case cases[] = {
        {"a record without them", Json::object(), {150, 100, 100, 100}, "game voices"},
        {"chosen values",
         {{"speech_output", "screen reader"},
          {"while_speaking", "keep playing"},
          {"speech_rate", 220},
          {"speech_volume", 40},
          {"music_volume", 0},
          {"effects_volume", 75}},
         {220, 40, 0, 75},
         "screen reader",
         "keep playing"},
        {"damaged values",
         {{"speech_output", "loud"},
          {"while_speaking", "hurry"},
          {"speech_rate", 10},
          {"speech_volume", 400},
          {"music_volume", -3},
          {"effects_volume", "half"}},
         {80, 100, 0, 100},
         "game voices"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        for (const auto& [key, value] : each.stored.items()) {
            game_state[key] = value;
        }
        auto* dialog = new Settings(nullptr);
        struct Labelled {
            wxWindow* control;
            const char* label;
        };
        const Labelled controls[] = {
            {dialog->speech_output_choice, "Speech Output:"},
            {dialog->while_speaking_choice, "While Speaking:"},
            {dialog->speech_rate_slider, "Speech Rate (words per minute):"},
            {dialog->speech_volume_slider, "Speech Volume:"},
            {dialog->music_volume_slider, "Music Volume:"},
            {dialog->effects_volume_slider, "Effects Volume:"},
        };
        for (const auto& [control, label] : controls) {
            EXPECT_EQ(test::label_before(control), label);
            std::string name = label;
            // Each label ends in a colon, which is cut off here because the name given to a screen
            // reader leaves it out.
            EXPECT_EQ(accessible_name(control), name.substr(0, name.size() - 1));
        }
        EXPECT_EQ(dialog->speech_output_choice->GetStringSelection(), each.output);
        EXPECT_EQ(dialog->while_speaking_choice->GetStringSelection(), each.while_speaking);
        EXPECT_EQ((std::vector<int>{dialog->speech_rate_slider->GetValue(),
                                    dialog->speech_volume_slider->GetValue(),
                                    dialog->music_volume_slider->GetValue(),
                                    dialog->effects_volume_slider->GetValue()}),
                  each.shown);
        // The slider's own range is what limits a rate the player sets, to between 80 and 450
        // words per minute.
        EXPECT_EQ(dialog->speech_rate_slider->GetMin(), 80);
        EXPECT_EQ(dialog->speech_rate_slider->GetMax(), 450);
        dialog->Destroy();
    }
}

TEST_F(SettingsDialogTest, SaveStoresSpeechAndSoundAndHasThemTakenUpAtOnce) {
    auto* dialog = new Settings(nullptr);
    choose(dialog->speech_output_choice, "screen reader");
    choose(dialog->while_speaking_choice, "keep playing");
    EXPECT_TRUE(dialog->braille_check->GetValue()) << "braille is on until the player turns it off";
    EXPECT_FALSE(dialog->braille_check->IsShown()) << "only NVDA on Windows shows braille yet";
    // The box is hidden here but still saved, so its value must come from the stored setting and
    // not be lost when the dialog is saved.
    tick(dialog->braille_check, false);
    dialog->speech_rate_slider->SetValue(200);
    dialog->speech_volume_slider->SetValue(60);
    dialog->music_volume_slider->SetValue(25);
    dialog->effects_volume_slider->SetValue(0);
    test::click(dialog->save_button);

    EXPECT_EQ(dialog->ended_with, wxID_OK);
    EXPECT_EQ(game_state["speech_output"], "screen reader");
    EXPECT_EQ(game_state["while_speaking"], "keep playing");
    EXPECT_EQ(game_state["braille"], false);
    EXPECT_EQ(game_state["speech_rate"], 200);
    EXPECT_EQ(game_state["speech_volume"], 60);
    EXPECT_EQ(game_state["music_volume"], 25);
    EXPECT_EQ(game_state["effects_volume"], 0);
    // Storing the values is not enough: speech and sound must each be told once, so that the new
    // settings are heard without a restart.
    EXPECT_EQ(speech->settings_applied, 1);
    EXPECT_EQ(sound->settings_applied, 1);
    EXPECT_EQ(saves->auto_saves, 1);
}

TEST_F(SettingsDialogTest, ARefusedChangeWritesOnlyVoiceTreasureAndVisualsAndStaysOpen) {
    // One change has been made already, so the next costs 100 rubies, and 99 is the highest
    // balance that is still refused.
    game_state["class_changes"] = 1;
    game_state["rubies"] = 99;
    game_state["use_neural_voices"] = true;
    auto* dialog = new Settings(nullptr);
    choose(dialog->voice_choice, "female");
    tick(dialog->treasure_check, false);
    tick(dialog->visuals_check, false);
    choose(dialog->combat_choice, "Spellcaster");
    choose(dialog->class_choice, "Mage");
    tick(dialog->neural_voices_check, false);
    tick(dialog->library_events_check, false);
    tick(dialog->startup_status_check, false);
    choose(dialog->speech_output_choice, "screen reader");
    dialog->music_volume_slider->SetValue(10);
    // A copy of the whole record, with the three settings that are written before the price is
    // checked. Comparing everything later also shows that no other key was touched, such as the
    // neural voices or the music volume changed above.
    Json expected = game_state;
    expected["player_voice"] = "female";
    expected["announce_treasure"] = false;
    expected["enable_visuals"] = false;

    wxTEST_DIALOG(test::click(dialog->save_button),
                  ExpectBox("Class change costs 100 rubies. You have 99 rubies.",
                            "Insufficient Rubies", wxICON_WARNING));
    EXPECT_EQ(game_state, expected);
    EXPECT_EQ(dialog->ended_with, 0) << "the dialog stays open";
    EXPECT_EQ(saves->auto_saves, 0);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(sound->settings_applied, 0);

    // With the old combat type chosen again the same press saves everything else.
    choose(dialog->combat_choice, "Weapon User");
    // The controls kept what was chosen before the refusal, so the second press stores it. The
    // combat type now equals the stored one, so no change is charged and the 99 rubies remain.
    test::click(dialog->save_button);
    EXPECT_EQ(dialog->ended_with, wxID_OK);
    EXPECT_EQ(game_state["use_neural_voices"], false);
    EXPECT_EQ(game_state["announce_startup_status"], false);
    EXPECT_EQ(game_state["rubies"], 99);
    EXPECT_EQ(saves->auto_saves, 1);
}

// The first change is free, so it succeeds with 0 rubies. Switching sets both the combat type and
// the class, which gives two spoken texts in that order, yet it counts as one change and one save.
TEST_F(SettingsDialogTest, AFirstSwitchToSpellcasterSpeaksBothTextsSavesOnceAndSwapsTheButtons) {
    game_state["rubies"] = 0;
    auto* frame = open_frame();
    // Makes sure the button is there at first, so that finding it hidden later proves the swap.
    ASSERT_TRUE(frame->weapons_button->IsShown());
    // The frame is passed as the parent here because its buttons have to follow the saved combat
    // type.
    auto* dialog = new Settings(frame);
    choose(dialog->combat_choice, "Spellcaster");
    EXPECT_EQ(dialog->class_choice->GetStringSelection(), "Cleric");
    test::click(dialog->save_button);

    EXPECT_EQ(dialog->ended_with, wxID_OK);
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Class changed to spellcaster. Combat level reset.", "narrator"},
                  {"Spellcaster class changed to cleric. All spells reset.", "narrator"}}));
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(game_state["combat_type"], "spellcaster");
    EXPECT_EQ(game_state["player_class"], "cleric");
    EXPECT_EQ(game_state["class_changes"], 1);
    EXPECT_EQ(game_state["rubies"], 0);
    EXPECT_FALSE(frame->weapons_button->IsShown());
    EXPECT_TRUE(frame->library_button->IsShown());
}

TEST_F(SettingsDialogTest, AnUnchangedSaveSpeaksNothingButSavesAndKeepsNeuralVoices) {
    // Stored before the frame is built, so its buttons already suit a spellcaster and the save has
    // to leave them so.
    game_state["combat_type"] = "spellcaster";
    game_state["player_class"] = "druid";
    game_state["use_neural_voices"] = true;
    // Enough rubies and earlier changes for a paid change, so a save that wrongly saw one would
    // show as a lower balance.
    game_state["rubies"] = 500;
    game_state["class_changes"] = 3;
    auto* frame = open_frame();
    auto* dialog = new Settings(frame);
    EXPECT_TRUE(class_row_shown(dialog));
    EXPECT_EQ(dialog->class_choice->GetStringSelection(), "Druid");
    test::click(dialog->save_button);
    EXPECT_EQ(dialog->ended_with, wxID_OK);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(game_state["rubies"], 500);
    EXPECT_EQ(game_state["use_neural_voices"], true);
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_FALSE(frame->weapons_button->IsShown());
}

TEST_F(SettingsDialogTest, CancelAndEscapeWriteNothing) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Taken again in each round. The whole record is compared afterwards, so a control that
        // wrote its value before Save would be found, whichever key it wrote to.
        const Json before = game_state;
        auto* dialog = new Settings(nullptr);
        choose(dialog->voice_choice, "female");
        tick(dialog->visuals_check, false);
        choose(dialog->combat_choice, "Spellcaster");
        tick(dialog->neural_voices_check, true);
        choose(dialog->speech_output_choice, "screen reader");
        dialog->speech_rate_slider->SetValue(300);
        dialog->effects_volume_slider->SetValue(0);
        if (escape) {
            // Escape is sent to a control inside the dialog, where the focus would be, and still
            // has to reach the dialog and act as Cancel.
            test::press_key(dialog->voice_choice, WXK_ESCAPE);
        } else {
            test::click(dialog->cancel_button);
        }
        EXPECT_EQ(dialog->ended_with, wxID_CANCEL);
        EXPECT_EQ(game_state, before);
        EXPECT_EQ(saves->auto_saves, 0);
        // Both counts start at 0 and go up, so a sum of 0 means neither was told.
        EXPECT_EQ(speech->settings_applied + sound->settings_applied, 0);
        dialog->Destroy();
    }
}

// The library is closed to weapon users: one who switches while inside is put outside, and the
// library's music stops, while the training in progress is kept.
TEST_F(SettingsDialogTest, ASpellcasterInsideTheLibraryWhoBecomesAWeaponUserIsPutOutside) {
    game_state["combat_type"] = "spellcaster";
    game_state["player_class"] = "mage";
    // With one change behind the player this one is paid: 150 rubies less 100 leave 50.
    game_state["class_changes"] = 1;
    game_state["rubies"] = 150;
    game_state["learned_spells"] = Json::array({{{"name", "Fireball"}, {"damage", 60}}});
    auto* frame = open_frame();
    game_state["library"]["in_library"] = true;  // entered after the start put the player outside
    game_state["library"]["learning_spell"] = {{"name", "Meteor"}};
    auto* dialog = new Settings(frame);
    choose(dialog->combat_choice, "Weapon User");
    test::click(dialog->save_button);

    EXPECT_EQ(dialog->ended_with, wxID_OK);
    // Going back to weapon user gives a single text that names the price and what was reset. There
    // is no second text about a class.
    EXPECT_EQ(speech->texts(),
              Texts{"Class changed to weapon user for 100 rubies. All spells and combat level "
                    "have been reset."});
    EXPECT_EQ(game_state["library"]["in_library"], false);
    // The spell being learned stays, although the spells already learned are emptied below.
    EXPECT_EQ(game_state["library"]["learning_spell"]["name"], "Meteor");
    EXPECT_EQ(sound->calls, Texts{"stop_music"});
    EXPECT_EQ(game_state["rubies"], 50);
    EXPECT_EQ(game_state["learned_spells"], Json::array());
    EXPECT_TRUE(frame->weapons_button->IsShown());
    EXPECT_FALSE(frame->library_button->IsShown());
}

TEST_F(SettingsDialogTest, TheOKeyOpensItAndTheStatusLineFollows) {
    auto* frame = open_frame();
    game_state["rubies"] = 7;  // a feeding paid while the dialog was open
    wxTEST_DIALOG(test::press_key(frame, 'o'),
                  wxExpectDismissableModal<SettingsDialog>(wxID_CANCEL));
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 7");
}

TEST_F(SettingsDialogTest, SyncToCloudTellsTheOutcomeAndTheDialogStaysOpen) {
    test::TableServicePeer peer("eu-west-1", {"GlimmerfenSaves"});
    // The test cannot go on without the local service, and its error text says why it did not
    // start.
    ASSERT_TRUE(peer.error().empty()) << peer.error();
    auto* dialog = new Settings(nullptr);
    // There is no config file yet, so the sync fails with a warning and the same dialog can be
    // used again.
    wxTEST_DIALOG(test::click(dialog->sync_button),
                  ExpectBox("No cloud config found", "Sync Failed", wxICON_WARNING));

    // Written while the dialog is open, which shows that the file is read at each press and not
    // when the dialog is built. The url in it sends the request to the local service.
    test::write_file("config.json",
                     nlohmann::json{{"aws_access_key_id", test::TableServicePeer::ACCESS_KEY},
                                    {"aws_secret_access_key", test::TableServicePeer::SECRET},
                                    {"aws_region", "eu-west-1"},
                                    {"table_service_url", peer.url()}}
                         .dump());
    wxTEST_DIALOG(test::click(dialog->sync_button),
                  ExpectBox("Game saved to cloud!", "Sync Successful", wxICON_INFORMATION));
    auto items = peer.items("GlimmerfenSaves");
    // Exactly one record must have arrived, and the check has to stop the test before the first
    // one is read.
    ASSERT_EQ(items.size(), 1u);
    // The service keeps each value under a mark for its type, and S stands for a string.
    EXPECT_EQ(items[0]["username"]["S"], "ann");
    EXPECT_EQ(dialog->ended_with, 0);
    // A sync sends the game to the cloud without an automatic save, and it leaves the dialog open
    // for further changes.
    EXPECT_EQ(saves->auto_saves, 0);
}

}  // namespace
}  // namespace glimmerfen
