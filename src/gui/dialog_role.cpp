#include "gui/dialog_role.h"

#include <wx/access.h>
#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace glimmerfen {

namespace {

bool is_message_box(wxDialog* dialog) {
    return dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr;
}

#if wxUSE_ACCESSIBILITY

// Answers for the role only; everything else comes from the system's own description of the
// window, as for any other window.
class DialogAccessible : public wxAccessible {
  public:
    using wxAccessible::wxAccessible;
    wxAccStatus GetRole(int child, wxAccRole* role) override {
        if (child != wxACC_SELF) {
            return wxACC_NOT_IMPLEMENTED;
        }
        *role = wxROLE_SYSTEM_DIALOG;
        return wxACC_OK;
    }
};

#endif

}  // namespace

void give_dialog_role(wxDialog* dialog) {
    if (!dialog || is_message_box(dialog)) {
        return;
    }
#ifdef __WXGTK__
    if (GtkWidget* window = dialog->m_widget) {
        atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_DIALOG);
    }
#elif wxUSE_ACCESSIBILITY
    if (!dynamic_cast<DialogAccessible*>(dialog->GetAccessible())) {
        dialog->SetAccessible(new DialogAccessible(dialog));
    }
#endif
}

int DialogRoleHook::Enter(wxDialog* dialog) {
    give_dialog_role(dialog);
    return wxID_NONE;
}

}  // namespace glimmerfen
