#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

namespace glimmerfen {

// Where the player enters and leaves the dungeon and picks fights by hand. What it offers is
// settled when it opens: inside, a fight or the way out; outside, the way in. Entering or leaving
// closes it; a fight leaves it open.
class DungeonDialog : public wxDialog {
  public:
    explicit DungeonDialog(wxWindow* parent);

    void on_enter_dungeon();
    void on_leave_dungeon();
    void on_fight();
    void on_close();

    wxStaticText* status_text = nullptr;
    // Inside only.
    wxButton* fight_button = nullptr;
    wxButton* leave_button = nullptr;
    // Outside only.
    wxButton* enter_button = nullptr;
    wxButton* close_button = nullptr;

  private:
    void build_layout(bool inside);
    wxButton* add_button(wxSizer* column, const wxString& label, void (DungeonDialog::*handler)(),
                         int id = wxID_ANY);
};

}  // namespace glimmerfen
