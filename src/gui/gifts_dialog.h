#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The gifts other players sent and this player has not accepted yet, loaded from the game
// service as the dialog is built; accepting one credits it and loads the game again.
class GiftsDialog : public wxDialog {
  public:
    explicit GiftsDialog(wxWindow* parent);

    void load_gifts();
    void on_accept();
    void on_close();

    wxDataViewListCtrl* gifts_list = nullptr;
    wxButton* refresh_button = nullptr;
    wxButton* accept_button = nullptr;
    wxButton* close_button = nullptr;
    // The gifts of the last load in the service's order, one a row.
    Json gifts = Json::array();

  private:
    void finish(int code);
    void build_layout();
};

}  // namespace glimmerfen
