/*
 * Shows the stored preferences in controls and writes them back when Save is pressed. The
 * constructor builds the rows through small helpers, then calls on_combat_type_change to show or
 * hide the class row and set the height. Voice and audio choices store the text of their entry,
 * while combat type and class are matched to their keys by position. In on_save the class change
 * comes in the middle, since it can be refused; the save, the refresh of the main window and the
 * closing follow only after it succeeds.
 */
#include "gui/settings_dialog.h"

#include <wx/font.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/accessible_name.h"
#include "gui/dialog_support.h"
#include "gui/glimmerfen_frame.h"
#include "gui/version.h"
#include "online/cloud_sync.h"
#include "rules/library/class_change.h"
#include "rules/library/classes.h"
#include "rules/seams/saving.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

const wxSize DIALOG_SIZE(450, 400);
constexpr int BORDER = 5;
// The place of "Spellcaster" among the entries build_layout gives combat_choice. Reordering those
// entries means changing this number, which is also compared in on_combat_type_change and on_save.
constexpr int SPELLCASTER_ENTRY = 1;

wxFont label_font(int points) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

// A label's text less its trailing colon: the name a screen reader gives its control.
wxString name_of(const wxString& label) {
    wxString name = label;
    // EndsWith writes to name only when the colon is found: "Music Volume:" becomes "Music
    // Volume", and a label without a colon stays whole.
    name.EndsWith(":", &name);
    return name;
}

// The spellcaster classes in catalogue order: the class choice's entries.
std::vector<ClassInfo> spellcaster_classes() {
    std::vector<ClassInfo> classes;
    for (const auto& each : CLASSES) {
        if (is_spellcaster_class(each.key)) {
            classes.push_back(each);
        }
    }
    return classes;
}

// FindString ignores case here, so a stored "Male" selects "male". A value that is not among the
// entries selects entry 0, and the next Save then stores that first entry in its place.
int entry_of(const wxChoice* choice, const std::string& value) {
    int found = choice->FindString(wxString::FromUTF8(value));
    return found == wxNOT_FOUND ? 0 : found;
}

// The index is valid for class_choice because build_layout fills that choice from the same list in
// the same order.
int class_entry(const std::string& class_id) {
    auto classes = spellcaster_classes();
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].key == class_id) {
            return static_cast<int>(i);
        }
    }
    return 0;  // a weapon user, or a class the game does not know, starts from the first class
}

}  // namespace

SettingsDialog::SettingsDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Settings") {
    build_layout();
    // Needs the controls made by build_layout. Without this call a weapon user would see the class
    // row at first, and CentreOnParent would work from a size not yet set.
    on_combat_type_change();
    voice_choice->SetFocus();
    CentreOnParent();
}

// Leaves the choice outside any sizer and with nothing selected: the add functions place it, and
// their callers set the selection from the stored value.
wxChoice* SettingsDialog::make_choice(const wxString& label,
                                      const std::vector<std::string>& entries) {
    wxArrayString texts;
    for (const auto& entry : entries) {
        texts.Add(wxString::FromUTF8(entry));
    }
    auto* choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts);
    set_accessible_name(choice, name_of(label));
    return choice;
}

wxStaticText* SettingsDialog::make_label(const wxString& label) {
    auto* text = new wxStaticText(this, wxID_ANY, label);
    text->SetFont(label_font(12));
    return text;
}

wxChoice* SettingsDialog::add_labelled_choice(wxSizer* column, const wxString& label,
                                              const std::vector<std::string>& entries,
                                              wxStaticText** label_out) {
    auto* text = make_label(label);
    column->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, BORDER);
    auto* choice = make_choice(label, entries);
    column->Add(choice, 0, wxALL | wxEXPAND, BORDER);
    // Handed back only to a caller that asks; the class row needs its label later so that label
    // and choice can be hidden together.
    if (label_out) {
        *label_out = text;
    }
    return choice;
}

// Adds exactly two cells, label first, because the grid fills its two columns in the order of the
// Add calls. One cell more or less would shift the rows after it.
wxChoice* SettingsDialog::add_choice_row(wxSizer* rows, const wxString& label,
                                         const std::vector<std::string>& entries) {
    rows->Add(make_label(label), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, BORDER);
    auto* choice = make_choice(label, entries);
    rows->Add(choice, 1, wxRIGHT | wxEXPAND, BORDER);
    return choice;
}

// Label and slider (or choice) share a row: stacked, the speech and sound settings made the
// dialog taller than a 768-pixel screen, and Save and Cancel fell off its bottom.
wxSlider* SettingsDialog::add_labelled_slider(wxSizer* rows, const wxString& label, int value,
                                              int low, int high) {
    rows->Add(make_label(label), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, BORDER);
    auto* slider = new wxSlider(this, wxID_ANY, value, low, high, wxDefaultPosition, wxDefaultSize,
                                wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    set_accessible_name(slider, name_of(label));
    rows->Add(slider, 1, wxRIGHT | wxEXPAND, BORDER);
    return slider;
}

void SettingsDialog::add_speech_and_sound(wxSizer* column) {
    // Read once to set the controls. Changes then live only in the controls until
    // save_speech_and_sound collects them.
    const AudioSettings settings = read_audio_settings();
    // A grid of their own: the sliders' long labels would leave the choices too narrow to show.
    auto* choices = new wxFlexGridSizer(2, 0, BORDER);
    // The second column takes the spare width, so the labels keep their size and the choices
    // stretch.
    choices->AddGrowableCol(1);
    // The entries are the setting's own values, so entry_of can find the stored one by its text
    // and Save can write the selected text back.
    speech_output_choice = add_choice_row(
        choices, "Speech Output:",
        {std::string(SPEECH_OUTPUT_GAME_VOICES), std::string(SPEECH_OUTPUT_SCREEN_READER)});
    speech_output_choice->SetSelection(entry_of(speech_output_choice, settings.speech_output));
    while_speaking_choice = add_choice_row(
        choices, "While Speaking:",
        {std::string(WHILE_SPEAKING_WAIT), std::string(WHILE_SPEAKING_KEEP_PLAYING)});
    while_speaking_choice->SetSelection(entry_of(while_speaking_choice, settings.while_speaking));
    column->Add(choices, 0, wxEXPAND | wxTOP, BORDER);
    auto* rows = new wxFlexGridSizer(2, 0, BORDER);
    rows->AddGrowableCol(1);
    speech_rate_slider =
        add_labelled_slider(rows, "Speech Rate (words per minute):", settings.speech_rate,
                            SPEECH_RATE_MIN, SPEECH_RATE_MAX);
    speech_volume_slider = add_labelled_slider(rows, "Speech Volume:", settings.speech_volume,
                                               VOLUME_MIN, VOLUME_FULL);
    music_volume_slider =
        add_labelled_slider(rows, "Music Volume:", settings.music_volume, VOLUME_MIN, VOLUME_FULL);
    effects_volume_slider = add_labelled_slider(rows, "Effects Volume:", settings.effects_volume,
                                                VOLUME_MIN, VOLUME_FULL);
    column->Add(rows, 0, wxEXPAND | wxTOP, BORDER);
    // Made and set on every platform, even where it is hidden below, so that save_speech_and_sound
    // can read it and keep the stored value.
    braille_check = add_check_box(column, "Braille: show each sentence on the braille display",
                                  settings.braille);
#ifndef __WXMSW__
    // Only NVDA on Windows takes the game's sentences to a braille display so far.
    braille_check->Hide();
#endif
}

wxCheckBox* SettingsDialog::add_check_box(wxSizer* column, const wxString& label, bool checked) {
    // The box carries its own text, so unlike the choices and sliders it is given no separate
    // accessible name.
    auto* box = new wxCheckBox(this, wxID_ANY, label);
    box->SetValue(checked);
    column->Add(box, 0, wxALL, BORDER);
    return box;
}

void SettingsDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "Game Settings");
    title->SetFont(label_font(16));
    column->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, BORDER);
    column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("Version: " + get_version())),
                0, wxALL | wxALIGN_CENTER_HORIZONTAL, BORDER);

    voice_choice = add_labelled_choice(column, "Voice Gender:", {"male", "female"});
    voice_choice->SetSelection(entry_of(voice_choice, get_text("player_voice", "male")));
    treasure_check =
        add_check_box(column, "Announce treasure chest finds", get_bool("announce_treasure", true));
    visuals_check = add_check_box(column, "Enable visual effects (bubbles, animations)",
                                  get_bool("enable_visuals", true));

    combat_choice = add_labelled_choice(column, "Combat Type:", {"Weapon User", "Spellcaster"});
    // Any value other than the spellcaster one, the default included, selects "Weapon User".
    combat_choice->SetSelection(
        get_text("combat_type", "weapon_user") == COMBAT_TYPE_SPELLCASTER ? SPELLCASTER_ENTRY : 0);
    // SetSelection sends no event, so this runs only for the player's own choice; the constructor
    // makes the first call itself.
    combat_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_combat_type_change(); });

    std::vector<std::string> classes;
    // Keep the order of spellcaster_classes: class_entry and on_save go between entry and key by
    // position alone, so sorting the names here would save the wrong class.
    for (const auto& each : spellcaster_classes()) {
        classes.emplace_back(each.name);
    }
    class_choice = add_labelled_choice(column, "Spellcaster Class:", classes, &class_label);
    // Set for a weapon user too, since on_save reads this selection whatever the combat type.
    class_choice->SetSelection(class_entry(get_text("player_class", "")));

    neural_voices_check =
        add_check_box(column, "Use Neural voices", get_bool("use_neural_voices", false));
    library_events_check = add_check_box(column, "Announce library events (artifact finding, etc.)",
                                         get_bool("announce_library_events", true));
    startup_status_check = add_check_box(column, "Announce status messages on game startup",
                                         get_bool("announce_startup_status", true));
    add_speech_and_sound(column);

    sync_button = new wxButton(this, wxID_ANY, "Sync to Cloud");
    column->Add(sync_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, BORDER);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    save_button = new wxButton(this, wxID_OK, "Save");
    cancel_button = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(save_button, 0, wxALL, BORDER);
    buttons->Add(cancel_button, 0, wxALL, BORDER);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, BORDER);
    SetSizer(column);

    sync_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_sync_cloud(); });
    // The handler does not skip the event, so wxDialog's own handling of wxID_OK, which would
    // close the dialog, does not run. That lets on_save keep it open after a refusal.
    save_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_save(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    SetEscapeId(wxID_CANCEL);
    // GTK knows the controls' true heights only once they are on screen.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) {
            // Puts the measuring off until the show event has been dealt with; hiding the dialog
            // needs none.
            CallAfter([this] {
                fit_height();
                Layout();
            });
        }
    });
}

// The dialog keeps its width; it grows taller only when its rows would not fit, so that Save and
// Cancel are never squeezed or cut off. Client sizes, since a window manager's title bar is not
// known before the dialog shows.
void SettingsDialog::fit_height() {
    // Needs the sizer set by build_layout. Hidden rows take no room in it, so rows needing 380
    // keep the height at 400 and rows needing 470 raise it to 470. The maximum is taken afresh on
    // each call, so hiding the class row can also shrink the dialog again.
    int needed = GetSizer()->ComputeFittingClientSize(this).GetHeight();
    SetClientSize(DIALOG_SIZE.GetWidth(), std::max(DIALOG_SIZE.GetHeight(), needed));
}

// Changes only what is shown: class_choice keeps its selection while hidden. The height is
// measured after the Show calls, since it depends on which rows are visible, and Layout then
// places the rows in the new size.
void SettingsDialog::on_combat_type_change() {
    bool spellcaster = combat_choice->GetSelection() == SPELLCASTER_ENTRY;
    class_label->Show(spellcaster);
    class_choice->Show(spellcaster);
    fit_height();
    Layout();
}

// Reads none of the controls, so choices not yet saved are not taken into account. The dialog
// stays open whether the sync succeeds or fails.
void SettingsDialog::on_sync_cloud() {
    CloudSyncResult result = sync_to_cloud();
    if (result.success) {
        show_information(this, result.message, "Sync Successful");
    } else {
        show_warning(this, result.message, "Sync Failed");
    }
}

void SettingsDialog::on_save() {
    game_state["player_voice"] = voice_choice->GetStringSelection().utf8_string();
    game_state["announce_treasure"] = treasure_check->GetValue();
    game_state["enable_visuals"] = visuals_check->GetValue();

    // The pair goes to change_combat_type_and_class instead of straight into game_state, because
    // that call may refuse it.
    auto combat_type = combat_choice->GetSelection() == SPELLCASTER_ENTRY ? COMBAT_TYPE_SPELLCASTER
                                                                          : COMBAT_TYPE_WEAPON_USER;
    // at() throws for an index outside the list, which wxNOT_FOUND becomes after the cast. The
    // entry selected in build_layout prevents this as long as the catalogue holds a spellcaster
    // class.
    auto class_id =
        spellcaster_classes().at(static_cast<std::size_t>(class_choice->GetSelection())).key;
    ClassChangeResult change = change_combat_type_and_class(combat_type, class_id);
    if (!change.success) {
        // Voice, treasure and visuals are already in the running game; nothing else is written
        // and nothing is saved, and the dialog stays open for another choice or Cancel.
        show_warning(this, change.refusal_message, change.refusal_title);
        return;
    }

    game_state["use_neural_voices"] = neural_voices_check->GetValue();
    game_state["announce_library_events"] = library_events_check->GetValue();
    game_state["announce_startup_status"] = startup_status_check->GetValue();
    save_speech_and_sound();
    // Comes after the last setting is written, so that one save follows them all.
    auto_save();
    // The cast gives null when the parent is missing or is another kind of window, and the refresh
    // is then left out.
    if (auto* frame = dynamic_cast<GlimmerfenFrame*>(GetParent())) {
        frame->refresh_button_visibility();
    }
    EndModal(wxID_OK);
}

// Written with the other settings, and taken up at once: the music playing changes its volume,
// and the chosen speech output speaks the next sentence.
void SettingsDialog::save_speech_and_sound() const {
    // Starts from a new AudioSettings, not from the stored one, so a field added to that type must
    // be set here too or its default is written.
    AudioSettings settings;
    settings.speech_output = speech_output_choice->GetStringSelection().utf8_string();
    settings.while_speaking = while_speaking_choice->GetStringSelection().utf8_string();
    settings.braille = braille_check->GetValue();
    settings.speech_rate = speech_rate_slider->GetValue();
    settings.speech_volume = speech_volume_slider->GetValue();
    settings.music_volume = music_volume_slider->GetValue();
    settings.effects_volume = effects_volume_slider->GetValue();
    // Written before it is applied: apply_audio_settings takes no argument and so cannot see the
    // values held here.
    write_audio_settings(settings);
    apply_audio_settings();
}

}  // namespace glimmerfen
