#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace glimmerfen {

// Names a control for screen readers. wxGTK has no accessibility layer of its own, so the name
// goes on the ATK object of the GTK widget that takes the keyboard focus: for a list that is the
// tree view, not the scrolled pane around it that a visible label is linked to and that screen
// readers skip as layout.
void set_accessible_name(wxWindow* window, const wxString& name);

}  // namespace glimmerfen
