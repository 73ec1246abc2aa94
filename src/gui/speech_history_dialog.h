#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace glimmerfen {

// The sentences spoken lately, oldest first, with the time and the character who spoke each, so
// that a player can read a long sentence at their own pace. The newest sentence is selected.
class SpeechHistoryDialog : public wxDialog {
  public:
    explicit SpeechHistoryDialog(wxWindow* parent);

    wxDataViewListCtrl* sentences_list = nullptr;
    // The whole selected sentence, which a screen reader can walk through word by word.
    wxTextCtrl* sentence_text = nullptr;
    wxButton* close_button = nullptr;

  private:
    void build_layout();
    void fill_list();
    void show_selected_sentence();
};

}  // namespace glimmerfen
