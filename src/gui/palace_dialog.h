#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

namespace glimmerfen {

// The palace: whether the player is inside, how many guards stand there, the way to the guards
// dialog, and entering or leaving. Ends with wxID_OK after entering or leaving.
class PalaceDialog : public wxDialog {
  public:
    explicit PalaceDialog(wxWindow* parent);

    void on_manage_guards();
    void on_enter_or_leave();
    void on_close();

    wxStaticText* status_text = nullptr;
    wxStaticText* guards_text = nullptr;
    wxButton* manage_guards_button = nullptr;
    wxButton* enter_leave_button = nullptr;
    wxButton* close_button = nullptr;

  private:
    void build_layout();
    bool inside_ = false;  // as it was when the dialog opened
};

}  // namespace glimmerfen
