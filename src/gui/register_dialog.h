#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace glimmerfen {

class CognitoAuth;

// Creates an account and has its address verified; ends with wxID_OK once both are done.
class RegisterDialog : public wxDialog {
  public:
    RegisterDialog(wxWindow* parent, CognitoAuth& auth);

    void on_register();

    wxTextCtrl* email_field = nullptr;
    wxTextCtrl* username_field = nullptr;
    wxTextCtrl* password_field = nullptr;
    wxTextCtrl* confirm_field = nullptr;
    wxButton* register_button = nullptr;
    wxButton* cancel_button = nullptr;

  private:
    wxTextCtrl* add_field(wxSizer* grid, const char* label, long style = 0);
    void finish(int code);
    void on_char_hook(wxKeyEvent& event);

    CognitoAuth& auth_;
};

}  // namespace glimmerfen
