/*
 * Turns a gift message into a wxWidgets message box, decoding its title and text from UTF-8, and
 * supplies a heading font.
 */
#include "gui/gift_message_box.h"

#include <wx/font.h>
#include <wx/msgdlg.h>

namespace glimmerfen {

namespace {

long icon_style(GiftMessage::Icon icon) {
    switch (icon) {
        case GiftMessage::Icon::warning:
            return wxICON_WARNING;
        case GiftMessage::Icon::error:
            return wxICON_ERROR;
        case GiftMessage::Icon::information:
            // Leaves the switch for the final return, so a value outside the enumerators also gets
            // the information icon.
            break;
    }
    return wxICON_INFORMATION;
}

}  // namespace

void show_gift_message(wxWindow* parent, const GiftMessage& message) {
    wxMessageBox(wxString::FromUTF8(message.text), wxString::FromUTF8(message.title),
                 wxOK | icon_style(message.icon), parent);
}

wxFont heading_font() {
    return wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

}  // namespace glimmerfen
