#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>

#include <string>
#include <vector>

namespace glimmerfen {

// Every key of the main window and what it does, one row each, as the window lists them.
class KeyHelpDialog : public wxDialog {
  public:
    KeyHelpDialog(wxWindow* parent, const std::vector<std::string>& lines);

    wxDataViewListCtrl* keys_list = nullptr;
    wxButton* close_button = nullptr;
};

}  // namespace glimmerfen
