#include "gui/accessible_name.h"

#include <wx/dataview.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace glimmerfen {

#ifdef __WXGTK__

namespace {

// The widget GTK moves the keyboard focus to: a list's tree view, a panel's client area, or the
// control itself.
GtkWidget* focus_widget(wxWindow* window) {
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(window)) {
        return list->GtkGetTreeView();
    }
    return window->m_wxwindow ? window->m_wxwindow : window->m_widget;
}

}  // namespace

void set_accessible_name(wxWindow* window, const wxString& name) {
    if (GtkWidget* widget = focus_widget(window)) {
        atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
    }
}

#else

void set_accessible_name(wxWindow* window, const wxString& name) {
    window->SetName(name);
}

#endif

}  // namespace glimmerfen
