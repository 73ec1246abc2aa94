#pragma once

#include <wx/window.h>

#include "online/player_gifts.h"

namespace glimmerfen {

// Shows the outcome of a search or gift call in a message box with the icon of its kind.
void show_gift_message(wxWindow* parent, const GiftMessage& message);

// The 16-point bold font of the search and gifts dialogs' headings.
wxFont heading_font();

}  // namespace glimmerfen
