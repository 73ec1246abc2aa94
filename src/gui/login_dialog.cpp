/*
 * Runs the login step as a loop of short-lived dialogs. Each dialog looks for a remembered session
 * once, in its constructor, and builds either the welcome or the form. The buttons hand their work
 * to the connection's when_ready, so it may run later than the press. A logout or a verified
 * registration does not rebuild the dialog: it marks it as replaced and ends it, and
 * run_login_dialog opens the next one. Without that mark, the return code alone decides the
 * result.
 */
#include "gui/login_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/accessible_name.h"
#include "gui/login_window_placement.h"
#include "gui/register_dialog.h"
#include "online/cognito_auth.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

wxStaticText* bold_text(wxWindow* parent, const wxString& text, int points) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    return label;
}

}  // namespace

LoginDialog::LoginDialog(wxWindow* parent, LoginConnection& connection,
                         const std::string& known_email)
    : wxDialog(parent, wxID_ANY, "Glimmerfen - Login", wxDefaultPosition, wxSize(450, 400)),
      connection_(connection) {
    // Attached before anything else, so a start that fails can close this dialog.
    connection_.attach(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bold_text(this, "Welcome to Glimmerfen!", 16), 0, wxALL | wxALIGN_CENTER_HORIZONTAL,
                10);
    // The session file is read before the service answers; it is this machine's own.
    CognitoAuth& auth = connection_.auth();
    // Only one set of controls is created; the pointers of the other set stay null. The handlers
    // on_login and on_register belong to the form, and on_login reads its fields without a check.
    if (auth.load_session()) {
        build_remembered(column, wxString::FromUTF8(auth.get_user_email().value_or("")));
    } else {
        build_form(column, known_email);
    }
    SetSizer(column);
    // The hook sees a key before the focused control does, so Escape works from inside the text
    // fields too.
    Bind(wxEVT_CHAR_HOOK, &LoginDialog::on_char_hook, this);
    place_login_window(this);
}

void LoginDialog::build_remembered(wxSizer* column, const wxString& email) {
    column->Add(new wxStaticText(this, wxID_ANY, "Welcome back, " + email + "!"), 0,
                wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    continue_button = new wxButton(this, wxID_ANY, "Continue");
    logout_button = new wxButton(this, wxID_ANY, "Logout");
    column->Add(continue_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(logout_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    continue_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_continue(); });
    logout_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_logout(); });
    continue_button->SetFocus();
}

void LoginDialog::build_form(wxSizer* column, const std::string& known_email) {
    column->Add(bold_text(this, "Login to Existing Account:", 12), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(new wxStaticText(this, wxID_ANY, "Email:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    email_field = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(known_email));
    set_accessible_name(email_field, "Email");
    column->Add(email_field, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    column->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER bound below, and
    // Enter would not log in from here.
    password_field = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    set_accessible_name(password_field, "Password");
    column->Add(password_field, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    login_button = new wxButton(this, wxID_ANY, "Login");
    column->Add(login_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    column->Add(new wxStaticLine(this), 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    column->Add(bold_text(this, "Create New Account:", 12), 0, wxALL, 10);
    register_button = new wxButton(this, wxID_ANY, "Register New Account");
    column->Add(register_button, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 10);

    login_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_login(); });
    password_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_login(); });
    register_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_register(); });
    // With the new account's address filled in, the password is what the player types next.
    (known_email.empty() ? email_field : password_field)->SetFocus();
}

// The game goes on to the cloud save at once, so Continue waits for the service too.
void LoginDialog::on_continue() {
    connection_.when_ready(this, [this] { finish(wxID_OK); });
}

void LoginDialog::on_logout() {
    // The logout comes first, because the next dialog asks load_session again to choose what it
    // shows. Until the service answers, this dialog stays open with the session untouched.
    connection_.when_ready(this, [this] {
        connection_.auth().logout();
        make_way_for_a_fresh_dialog();
    });
}

void LoginDialog::on_login() {
    wxString typed = email_field->GetValue();
    // Spaces are cut from the end and then the start of the address. The password is taken exactly
    // as typed, so one made only of spaces does not count as empty.
    std::string email = typed.Trim(true).Trim(false).utf8_string();
    std::string password = password_field->GetValue().utf8_string();
    if (email.empty() || password.empty()) {
        wxMessageBox("Please enter both email and password", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // Both texts are captured by value: the action may run long after this method has returned,
    // and it uses what was typed at the press even if the fields have changed since.
    connection_.when_ready(this, [this, email, password] { log_in(email, password); });
}

// A login that returns without throwing counts as a success. The busy cursor lives only inside the
// try block, so it is gone before the error box opens. After a failure the dialog stays open with
// its fields as they were, ready for another attempt.
void LoginDialog::log_in(const std::string& email, const std::string& password) {
    try {
        wxBusyCursor busy;
        connection_.auth().login(email, password);
    } catch (const std::exception& failure) {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Login Failed", wxOK | wxICON_ERROR, this);
        return;
    }
    // The name is the part before the first '@': "mira" followed by '@' and a domain gives "mira".
    // Without an '@', find returns npos and the whole text becomes the name.
    std::string username = email.substr(0, email.find('@'));
    game_state["username"] = username;
    speak_as_character("Welcome back, " + username + "!", "narrator");
    finish(wxID_OK);
}

// Opening the form waits as well: no second login window opens while a start may yet fail.
void LoginDialog::on_register() {
    connection_.when_ready(this, [this] {
        // The registration runs its own modal loop on top of this dialog, with the same
        // connection. Its address is copied before it goes out of scope, and only on wxID_OK;
        // after a cancel this dialog simply stays open.
        RegisterDialog registration(this, connection_);
        if (registration.ShowModal() == wxID_OK) {
            verified_email_ = registration.verified_email();
            make_way_for_a_fresh_dialog();
        }
    });
}

void LoginDialog::make_way_for_a_fresh_dialog() {
    // The mark is what tells this ending from a player's cancel, since both use wxID_CANCEL.
    replaced_ = true;
    finish(wxID_CANCEL);
}

// EndDialog only hides a dialog that is not modal and leaves its return code alone, so the code is
// set first.
void LoginDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

void LoginDialog::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        finish(wxID_CANCEL);
        return;
    }
    // Keys not handled here have to be skipped, or they would never reach the text fields and
    // buttons.
    event.Skip();
}

bool run_login_dialog(wxWindow* parent, LoginConnection& connection) {
    std::string known_email;
    for (;;) {
        LoginDialog dialog(parent, connection, known_email);
        int outcome = dialog.ShowModal();
        if (!dialog.replaced()) {
            return outcome == wxID_OK;
        }
        // Copied out while the dialog still exists, as it is destroyed at the end of each round.
        // After a registration this is the new address, which the next form fills in; after a
        // logout it is empty, so that form starts blank. A dialog closed by a failed start is not
        // marked as replaced and returns false above.
        known_email = dialog.verified_email();
    }
}

bool run_login_dialog(wxWindow* parent, CognitoAuth& auth, const LocalOutbox& local_outbox) {
    // This connection has no startup, so each button's action runs at once. It outlives the
    // dialogs, which keep a reference to it.
    LoginConnection connection(auth, local_outbox);
    return run_login_dialog(parent, connection);
}

}  // namespace glimmerfen
