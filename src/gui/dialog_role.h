#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace glimmerfen {

// Tells screen readers that a dialog is a dialog. wxWidgets makes a wxDialog a plain top-level
// window, which GTK reports as a "frame": Orca then announces only its title and the focused
// control, and the texts that matter ("No pets yet", "You are outside the dungeon.") are never
// read. As a "dialog" it reads the window's texts when it opens, as NVDA does for the dialog role
// on Windows; on GTK the dialog is also described by what its texts tell the player, in order.
// Message boxes are native dialogs with a role of their own and are left alone. Given once, as
// the dialog opens: Orca reads the texts when it announces the dialog.
void give_dialog_role(wxDialog* dialog);

// Gives every dialog the game opens modally the dialog role, just before it shows.
class DialogRoleHook : public wxModalDialogHook {
  public:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

}  // namespace glimmerfen
