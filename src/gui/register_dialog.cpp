/*
 * Takes a new account through three steps: checking the form, creating the account once the
 * connection is ready, and confirming the emailed code in VerificationDialog. Only when the last
 * step succeeds is verified_email_ set and the dialog ended with wxID_OK. A failure on the way, or
 * a verification left unfinished, returns the player to the form with the fields as they were.
 * Cancel and Escape both end it with wxID_CANCEL.
 */
#include "gui/register_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/accessible_name.h"
#include "gui/login_window_placement.h"
#include "gui/verification_dialog.h"
#include "online/cognito_auth.h"

namespace glimmerfen {

namespace {

// Takes its own copy because Trim changes the string it is called on. True trims the right end and
// false the left, so "  ann " becomes "ann".
wxString trimmed(wxString text) {
    return text.Trim(true).Trim(false);
}

}  // namespace

// The connection is kept by reference, so it has to outlive the dialog.
RegisterDialog::RegisterDialog(wxWindow* parent, LoginConnection& connection)
    : wxDialog(parent, wxID_ANY, "Register New Account", wxDefaultPosition, wxSize(400, 350)),
      connection_(connection) {
    connection_.attach(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Create New Account");
    heading->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Columns count from 0, so this is the second one: the fields take up any extra width and the
    // labels do not.
    grid->AddGrowableCol(1, 1);
    email_field = add_field(grid, "Email:");
    username_field = add_field(grid, "Username:");
    password_field = add_field(grid, "Password:", wxTE_PASSWORD);
    confirm_field = add_field(grid, "Confirm Password:", wxTE_PASSWORD);
    column->Add(grid, 0, wxALL | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    register_button = new wxButton(this, wxID_ANY, "Register");
    cancel_button = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(register_button, 0, wxALL, 5);
    buttons->Add(cancel_button, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    // Return in any of the fields registers, as a player finishing the form expects.
    register_button->SetDefault();
    register_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_register(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxID_CANCEL); });
    Bind(wxEVT_CHAR_HOOK, &RegisterDialog::on_char_hook, this);
    // Has to follow SetSizer, because it measures the window's best size, which comes from the
    // sizer's content.
    place_login_window(this);
    email_field->SetFocus();
}

wxTextCtrl* RegisterDialog::add_field(wxSizer* grid, const char* label, long style) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, style);
    // "Confirm Password:" gives the name "Confirm Password". The label needs its colon: without
    // one BeforeLast returns an empty string and the field would have no name.
    set_accessible_name(field, wxString(label).BeforeLast(':'));
    grid->Add(field, 1, wxEXPAND);
    return field;
}

void RegisterDialog::on_register() {
    // The address and username are trimmed before the check, so spaces alone count as empty. The
    // passwords are taken as typed, since a space can be part of one.
    wxString email = trimmed(email_field->GetValue());
    wxString username = trimmed(username_field->GetValue());
    wxString password = password_field->GetValue();
    wxString confirmation = confirm_field->GetValue();
    if (email.empty() || username.empty() || password.empty() || confirmation.empty()) {
        wxMessageBox("Please fill in all fields", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    if (password != confirmation) {
        wxMessageBox("Passwords do not match", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // The values are captured by copy, so the account is created with exactly what was checked
    // here, whenever when_ready runs the function.
    connection_.when_ready(
        this, [this, email, username, password] { register_account(email, username, password); });
}

void RegisterDialog::register_account(const wxString& email, const wxString& username,
                                      const wxString& password) {
    try {
        // Ends with the try block, also when an exception leaves it, so the failure message
        // appears under a normal cursor.
        wxBusyCursor busy;
        connection_.auth().register_account(email.utf8_string(), password.utf8_string(),
                                            username.utf8_string());
    } catch (const std::exception& failure) {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Registration Failed", wxOK | wxICON_ERROR,
                     this);
        return;
    }
    wxMessageBox("Registration successful! Please check your email for verification code.",
                 "Success", wxOK | wxICON_INFORMATION, this);
    VerificationDialog verification(this, connection_, email.utf8_string(),
                                    connection_.local_outbox());
    // The account has been created by this point. If the code is not confirmed, the form stays
    // open and verified_email_ stays unset.
    if (verification.ShowModal() == wxID_OK) {
        // Stored before finish, so that the address is there once the caller sees wxID_OK.
        verified_email_ = email.utf8_string();
        finish(wxID_OK);
    }
}

void RegisterDialog::finish(int code) {
    SetReturnCode(code);
    // Ends the modal loop if one is running and otherwise just hides the window; the return code
    // set above can be read in both cases.
    EndDialog(code);
}

void RegisterDialog::on_char_hook(wxKeyEvent& event) {
    // Escape together with Ctrl, Alt or Shift is not a cancel and is passed on like other keys.
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        finish(wxID_CANCEL);
        return;
    }
    event.Skip();
}

}  // namespace glimmerfen
