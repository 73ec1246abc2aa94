#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The library: going in and out, the library's status while lessons run, and library upgrades.
// Closing it leaves the player where they are; while it is open a one-second timer finishes
// lessons and refreshes the status, and a five-second backup timer runs an extra events pass.
class LibraryDialog : public wxDialog {
  public:
    explicit LibraryDialog(wxWindow* parent);

    void update_status();
    void on_enter_library();
    void on_leave_library();
    void on_timer();
    void on_backup_timer();
    void on_upgrade_library();
    void on_close();

    wxStaticText* place_text = nullptr;  // chosen when the dialog opens, never updated
    wxDataViewListCtrl* status_list = nullptr;
    wxButton* upgrade_button = nullptr;
    wxButton* enter_button = nullptr;
    wxButton* leave_button = nullptr;
    wxButton* close_button = nullptr;
    wxTimer timer;
    wxTimer backup_timer;

  private:
    void build_layout();
    void add_buttons(wxSizer* column);
    void show_status_lines(const std::vector<std::string>& lines);
    void stop_timers();
};

}  // namespace glimmerfen
