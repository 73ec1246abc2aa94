#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

#include "gui/login_connection.h"

namespace glimmerfen {

class CognitoAuth;

// The first screen: continue a remembered login, or log in, or create an account. Ends with
// wxID_OK once the player is logged in. It opens before the service answers; each of its buttons
// waits for the service (see LoginConnection).
class LoginDialog : public wxDialog {
  public:
    // `known_email` fills the form's address field, for a player who has just created an account.
    LoginDialog(wxWindow* parent, LoginConnection& connection, const std::string& known_email = "");

    void on_continue();
    void on_logout();
    void on_login();
    void on_register();

    // True when the dialog ended so that a fresh login dialog takes its place (after a logout,
    // or once a new account is verified).
    bool replaced() const { return replaced_; }
    // The address of an account created and verified from this dialog; empty otherwise.
    const std::string& verified_email() const { return verified_email_; }

    // Shown for a remembered login.
    wxButton* continue_button = nullptr;
    wxButton* logout_button = nullptr;
    // Shown otherwise.
    wxTextCtrl* email_field = nullptr;
    wxTextCtrl* password_field = nullptr;
    wxButton* login_button = nullptr;
    wxButton* register_button = nullptr;

  private:
    void build_remembered(wxSizer* column, const wxString& email);
    void build_form(wxSizer* column, const std::string& known_email);
    void finish(int code);
    void make_way_for_a_fresh_dialog();
    void on_char_hook(wxKeyEvent& event);
    void log_in(const std::string& email, const std::string& password);

    LoginConnection& connection_;
    bool replaced_ = false;
    std::string verified_email_;
};

// The login step of the start: shows the login dialog, and a fresh one whenever one makes way,
// until the player is in or closes it. True when the player continued or logged in, which leaves
// the service answering.
bool run_login_dialog(wxWindow* parent, LoginConnection& connection);
// The same with a service that answers already. `local_outbox` is set when the game runs its own
// service, which mails nothing.
bool run_login_dialog(wxWindow* parent, CognitoAuth& auth,
                      const LocalOutbox& local_outbox = std::nullopt);

}  // namespace glimmerfen
