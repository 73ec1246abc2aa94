#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

namespace glimmerfen {

// Sends bubbles, diamonds or rubies to one player; ends with wxID_OK once the service took the
// gift, and stays open after a refusal so that the player can change the amount.
class SendGiftDialog : public wxDialog {
  public:
    SendGiftDialog(wxWindow* parent, std::string recipient_email,
                   const std::string& recipient_name);

    void on_send();
    void on_cancel();

    wxChoice* type_choice = nullptr;
    wxTextCtrl* amount_field = nullptr;
    wxButton* send_button = nullptr;
    wxButton* cancel_button = nullptr;
    // "Bubbles: …", "Diamonds: …", "Rubies: …"
    wxStaticText* resource_texts[3] = {};

  private:
    void finish(int code);
    void build_layout(const wxString& heading_text);
    // A call that got no reply loads the game again, which may change the balances shown.
    void refresh_resources();

    std::string recipient_email_;
};

}  // namespace glimmerfen
