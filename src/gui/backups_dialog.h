#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>

#include "online/save_backups.h"

namespace glimmerfen {

// The backups of the player's game: the versions the game service keeps, or the copies kept on
// this computer when the service lists none (the note before the list says which, and why).
// Restore replaces the game with the chosen one; Export and Import write and read the game as a
// file the player chooses. Every outcome is spoken, or shown in a box when nothing was done.
class BackupsDialog : public wxDialog {
  public:
    explicit BackupsDialog(wxWindow* parent);

    void load_backups();
    void on_restore();
    void on_export();
    void on_import();
    void on_close();

    wxStaticText* note_text = nullptr;
    wxDataViewListCtrl* backups_list = nullptr;
    wxButton* restore_button = nullptr;
    wxButton* export_button = nullptr;
    wxButton* import_button = nullptr;
    wxButton* close_button = nullptr;
    // The backups of the last load, one a row.
    BackupListing listing;

  private:
    void build_layout();
    bool confirm(const std::string& question, const std::string& title);
    void report(const BackupOutcome& outcome);
    void finish(int code);
};

}  // namespace glimmerfen
