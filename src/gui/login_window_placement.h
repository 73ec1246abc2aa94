#pragma once

#include <wx/toplevel.h>

namespace glimmerfen {

// Grows a login window to what its content needs (never below the size it was made with) but
// never beyond the screen's usable area, and centres it there, again once it is shown at that
// size. The login windows open before the main window exists, so the screen is the only thing to
// centre them on.
void place_login_window(wxTopLevelWindow* window);

}  // namespace glimmerfen
