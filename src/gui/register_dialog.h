#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

#include "gui/login_connection.h"

namespace glimmerfen {

// Creates an account and has its address verified; ends with wxID_OK once both are done.
class RegisterDialog : public wxDialog {
  public:
    RegisterDialog(wxWindow* parent, LoginConnection& connection);

    void on_register();

    // The address of the account, once it is created and verified; empty before.
    const std::string& verified_email() const { return verified_email_; }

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
    void register_account(const wxString& email, const wxString& username,
                          const wxString& password);

    LoginConnection& connection_;
    std::string verified_email_;
};

}  // namespace glimmerfen
