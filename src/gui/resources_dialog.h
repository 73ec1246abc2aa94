#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>

namespace glimmerfen {

// The dungeon's building resources and the palace's essence at a glance.
class ResourcesDialog : public wxDialog {
  public:
    explicit ResourcesDialog(wxWindow* parent);

    void on_close();

    wxDataViewListCtrl* dungeon_list = nullptr;
    wxDataViewListCtrl* palace_list = nullptr;
    wxButton* close_button = nullptr;

  private:
    void build_layout();
};

}  // namespace glimmerfen
