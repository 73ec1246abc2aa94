#include "gui/login_window_placement.h"

#include <wx/display.h>

namespace glimmerfen {

namespace {

// Under a window manager wxGTK maps a new window at a token size and only then gives it its
// real one, and the manager places the token window: a window centred once, before showing,
// opens with its corner where its centre should be. So it is centred again once shown at its
// real size.
bool is_real_size(const wxSize& size, const wxSize& wanted) {
    return size.x * 2 >= wanted.x && size.y * 2 >= wanted.y;
}

}  // namespace

void place_login_window(wxTopLevelWindow* window) {
    int index = wxDisplay::GetFromWindow(window);
    wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    wxSize size = window->GetSize();
    size.IncTo(window->GetBestSize());
    size.DecTo(display.GetClientArea().GetSize());
    window->SetSize(size);
    window->CentreOnScreen();
    window->Bind(wxEVT_SIZE, [window, size](wxSizeEvent& event) {
        if (window->IsShown() && is_real_size(event.GetSize(), size)) {
            window->CentreOnScreen();
        }
        event.Skip();
    });
}

}  // namespace glimmerfen
