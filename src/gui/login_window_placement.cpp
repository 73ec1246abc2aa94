#include "gui/login_window_placement.h"

#include <wx/display.h>

namespace glimmerfen {

void place_login_window(wxTopLevelWindow* window) {
    int index = wxDisplay::GetFromWindow(window);
    wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    wxSize size = window->GetSize();
    size.IncTo(window->GetBestSize());
    size.DecTo(display.GetClientArea().GetSize());
    window->SetSize(size);
    window->CentreOnScreen();
}

}  // namespace glimmerfen
