#pragma once

#include <wx/stattext.h>

namespace glimmerfen {

// Lets a static text break its lines at the given width instead of running past its window,
// and returns the height its lines need at that width. The text itself stays as it is, so a
// screen reader still reads one line.
int wrap_label(wxStaticText* text, int width);

}  // namespace glimmerfen
