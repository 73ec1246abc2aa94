#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The player's preferences: narrator voice, announcements, visuals, neural voices, the combat
// type with the spellcaster class, and the speech output, whether the window waits while the
// game speaks, speech rate and volumes. Save applies
// them all at once (a combat-type change may cost rubies and be refused), saves the game and
// refreshes the main window's buttons; Cancel writes nothing. "Sync to Cloud" pushes the game to
// the player's own table.
class SettingsDialog : public wxDialog {
  public:
    explicit SettingsDialog(wxWindow* parent);

    void on_combat_type_change();
    void on_sync_cloud();
    void on_save();

    wxChoice* voice_choice = nullptr;
    wxCheckBox* treasure_check = nullptr;
    wxCheckBox* visuals_check = nullptr;
    wxChoice* combat_choice = nullptr;
    wxStaticText* class_label = nullptr;
    wxChoice* class_choice = nullptr;
    wxCheckBox* neural_voices_check = nullptr;
    wxCheckBox* library_events_check = nullptr;
    wxCheckBox* startup_status_check = nullptr;
    wxChoice* speech_output_choice = nullptr;
    wxChoice* while_speaking_choice = nullptr;
    wxCheckBox* braille_check = nullptr;
    wxSlider* speech_rate_slider = nullptr;
    wxSlider* speech_volume_slider = nullptr;
    wxSlider* music_volume_slider = nullptr;
    wxSlider* effects_volume_slider = nullptr;
    wxButton* sync_button = nullptr;
    wxButton* save_button = nullptr;
    wxButton* cancel_button = nullptr;

  private:
    void build_layout();
    // A bold label over a full-width choice; the label, less its colon, is also the choice's
    // name for screen readers.
    wxChoice* add_labelled_choice(wxSizer* column, const wxString& label,
                                  const std::vector<std::string>& entries,
                                  wxStaticText** label_out = nullptr);
    // A bold label beside a choice, in a row of a two-column grid; named like a labelled choice.
    wxChoice* add_choice_row(wxSizer* rows, const wxString& label,
                             const std::vector<std::string>& entries);
    wxChoice* make_choice(const wxString& label, const std::vector<std::string>& entries);
    wxStaticText* make_label(const wxString& label);
    wxCheckBox* add_check_box(wxSizer* column, const wxString& label, bool checked);
    // A bold label over a full-width slider showing its value; named like a labelled choice.
    wxSlider* add_labelled_slider(wxSizer* rows, const wxString& label, int value, int low,
                                  int high);
    void add_speech_and_sound(wxSizer* column);
    void save_speech_and_sound() const;
    void fit_height();
};

}  // namespace glimmerfen
