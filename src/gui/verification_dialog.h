#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

namespace glimmerfen {

class CognitoAuth;

// Asks for the code mailed to a new account's address; ends with wxID_OK once the service
// accepts it.
class VerificationDialog : public wxDialog {
  public:
    VerificationDialog(wxWindow* parent, CognitoAuth& auth, const std::string& email);

    void on_verify();

    wxTextCtrl* code_field = nullptr;
    wxButton* verify_button = nullptr;

  private:
    void finish(int code);
    void on_char_hook(wxKeyEvent& event);

    CognitoAuth& auth_;
    std::string email_;
};

}  // namespace glimmerfen
