#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "gui/login_connection.h"

namespace glimmerfen {

// Asks for the code mailed to a new account's address; ends with wxID_OK once the service
// accepts it. With the game's own service, which sends no mail, it says so and offers the code
// found in that service's outbox.
class VerificationDialog : public wxDialog {
  public:
    VerificationDialog(wxWindow* parent, LoginConnection& connection, const std::string& email,
                       const LocalOutbox& local_outbox = std::nullopt);

    void on_verify();

    wxTextCtrl* code_field = nullptr;
    wxButton* verify_button = nullptr;
    // Only with the game's own service: that no mail was sent, and the code when one was found.
    wxStaticText* no_mail_text = nullptr;
    wxStaticText* found_code_text = nullptr;

  private:
    std::optional<std::string> add_local_mail_lines(wxSizer* column,
                                                    const std::filesystem::path& outbox);
    void finish(int code);
    void on_char_hook(wxKeyEvent& event);
    void confirm(const std::string& code);

    LoginConnection& connection_;
    std::string email_;
};

}  // namespace glimmerfen
