#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The palace's guard kinds with their counts and levels, and one upgrade button per kind that
// buys as many levels as the rubies pay for. Ends with wxID_OK after an upgrade.
class ManageGuardsDialog : public wxDialog {
  public:
    explicit ManageGuardsDialog(wxWindow* parent);

    void on_key_press(wxKeyEvent& event);
    void upgrade(const std::string& guard_class);
    void on_close();

    // Null when the palace has no guards; then `no_guards_text` stands in their place.
    wxDataViewListCtrl* guards_list = nullptr;
    wxStaticText* no_guards_text = nullptr;
    std::vector<wxButton*> upgrade_buttons;
    wxButton* close_button = nullptr;
    // The guard kind of each row and button, in order.
    std::vector<std::string> guard_classes;

  private:
    void build_layout();
};

}  // namespace glimmerfen
