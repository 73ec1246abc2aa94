#include "gui/dialog_role.h"

#include <wx/access.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace glimmerfen {

namespace {

bool is_message_box(wxDialog* dialog) {
    return dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr;
}

#ifdef __WXGTK__

// A text ending in a colon names the field or list after it ("Email:"); any other text is
// something the dialog tells the player ("You are outside the dungeon.").
bool tells_the_player(const wxStaticText* text, const wxString& title) {
    wxString words = text->GetLabel();
    words.Trim(true).Trim(false);
    return text->IsShown() && !words.empty() && !words.EndsWith(":") && words != title;
}

bool holds_a_control(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (child->CanAcceptFocus() || holds_a_control(child)) {
            return true;
        }
    }
    return false;
}

// In window order. A scrolled list of rows with buttons is walked with Tab, each row's text
// read with its button; a scrolled area that only shows a message ("No pets yet") is told.
void collect_told_texts(wxWindow* window, const wxString& title, std::vector<wxStaticText*>& told) {
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) {
            continue;
        }
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            if (tells_the_player(text, title)) {
                told.push_back(text);
            }
        } else if (!dynamic_cast<wxScrolledWindow*>(child) || !holds_a_control(child)) {
            collect_told_texts(child, title, told);
        }
    }
}

wxString sentence(wxString text) {
    text.Trim(true).Trim(false);
    if (!text.EndsWith(".") && !text.EndsWith("!") && !text.EndsWith("?")) {
        text += ".";
    }
    return text;
}

// Orca reads a dialog's own texts when it opens only where they are "unrelated labels" of at
// least three words outside any scrolled pane, else the dialog's description. wxGTK makes every
// text the mnemonic label of the control after it, which takes most of them out ("You are
// outside the dungeon." would label Enter Dungeon), and "No pets yet" sits in a scrolled pane.
// So the dialog is described by all of its told texts, each marked as describing it: then the
// description is what Orca reads, whole and in order.
void describe_dialog(wxDialog* dialog, AtkObject* window) {
    std::vector<wxStaticText*> told;
    collect_told_texts(dialog, dialog->GetTitle(), told);
    wxString description;
    for (wxStaticText* text : told) {
        description += (description.empty() ? "" : " ") + sentence(text->GetLabel());
        GtkWidget* label = text->m_widget;
        if (GTK_IS_LABEL(label)) {
            gtk_label_set_mnemonic_widget(GTK_LABEL(label), nullptr);
        }
        AtkObject* accessible = gtk_widget_get_accessible(label);
        atk_object_add_relationship(accessible, ATK_RELATION_DESCRIPTION_FOR, window);
        atk_object_add_relationship(window, ATK_RELATION_DESCRIBED_BY, accessible);
    }
    if (!description.empty()) {
        atk_object_set_description(window, description.utf8_str());
    }
}

#endif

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
        AtkObject* accessible = gtk_widget_get_accessible(window);
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
        describe_dialog(dialog, accessible);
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
