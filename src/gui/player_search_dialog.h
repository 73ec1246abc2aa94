#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace glimmerfen {

// Finds players through the game service by name or address and opens the send-gift dialog
// for the one selected. The dialog stays open after a gift.
class PlayerSearchDialog : public wxDialog {
  public:
    explicit PlayerSearchDialog(wxWindow* parent);

    void on_search();
    void on_send_gift();
    void on_close();

    wxTextCtrl* search_field = nullptr;
    wxButton* search_button = nullptr;
    wxDataViewListCtrl* results_list = nullptr;
    wxButton* send_gift_button = nullptr;
    wxButton* close_button = nullptr;

  private:
    void finish(int code);
    void build_layout();
};

}  // namespace glimmerfen
