#include "gui/accessible_name.h"

#include <wx/dataview.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace glimmerfen {

#ifdef __WXGTK__

namespace {

// The widget GTK moves the keyboard focus to: a list's tree view, a field's text, a panel's
// client area, or the control itself.
GtkWidget* focus_widget(wxWindow* window) {
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(window)) {
        return list->GtkGetTreeView();
    }
    // A multi-line field is a text view inside a scrolled window.
    if (dynamic_cast<wxTextCtrl*>(window)) {
        return window->GetConnectWidget();
    }
    return window->m_wxwindow ? window->m_wxwindow : window->m_widget;
}

void name_toggle_button(GtkWidget* child, gpointer name) {
    if (GTK_IS_TOGGLE_BUTTON(child)) {
        atk_object_set_name(gtk_widget_get_accessible(child), static_cast<const char*>(name));
    } else if (GTK_IS_CONTAINER(child)) {
        gtk_container_forall(GTK_CONTAINER(child), name_toggle_button, name);
    }
}

}  // namespace

void set_accessible_name(wxWindow* window, const wxString& name) {
    if (GtkWidget* widget = focus_widget(window)) {
        atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
        // A choice takes the focus on the toggle button inside its combo box, which a screen
        // reader otherwise announces as a nameless "toggle button".
        if (GTK_IS_COMBO_BOX(widget)) {
            wxCharBuffer text = name.utf8_str();
            gtk_container_forall(GTK_CONTAINER(widget), name_toggle_button, text.data());
        }
    }
}

#else

void set_accessible_name(wxWindow* window, const wxString& name) {
    window->SetName(name);
}

#endif

}  // namespace glimmerfen
