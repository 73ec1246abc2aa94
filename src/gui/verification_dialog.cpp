/*
 * Builds the form for a mailed code and has the login connection confirm it. The button and Enter
 * both lead to on_verify, which checks the field and hands the code to confirm through when_ready.
 * A refused code leaves the dialog open for another try, while success and Escape both close it
 * through finish. When a local outbox is given, its mail is searched for a code, which is shown,
 * spoken and put into the field.
 */
#include "gui/verification_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "gui/accessible_name.h"
#include "gui/login_window_placement.h"
#include "online/cognito_auth.h"
#include "rules/seams/speech.h"

namespace glimmerfen {

namespace {

const wxSize DIALOG_SIZE(350, 200);
constexpr int TEXT_WIDTH = 330;

// Spaced digits are read one by one, as a code is.
std::string spelled_out(const std::string& code) {
    std::string spaced;
    for (char digit : code) {
        // The space goes before each character but the first, so "481" becomes "4 8 1" with no
        // blank at either end.
        if (!spaced.empty()) {
            spaced += ' ';
        }
        spaced += digit;
    }
    return spaced;
}

}  // namespace

VerificationDialog::VerificationDialog(wxWindow* parent, LoginConnection& connection,
                                       const std::string& email, const LocalOutbox& local_outbox)
    : wxDialog(parent, wxID_ANY, "Verify Email", wxDefaultPosition, DIALOG_SIZE),
      connection_(connection),
      email_(email) {
    connection_.attach(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Email Verification");
    heading->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(
        new wxStaticText(this, wxID_ANY,
                         "Enter the verification code sent to:\n" + wxString::FromUTF8(email)),
        0, wxALL, 5);
    // Stays empty both without an outbox and when the outbox holds no code for this address, so
    // the prefill below needs just one test.
    std::optional<std::string> found_code;
    if (local_outbox) {
        found_code = add_local_mail_lines(column, *local_outbox);
    }
    column->Add(new wxStaticText(this, wxID_ANY, "Verification Code:"), 0, wxLEFT | wxRIGHT, 5);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and the binding below
    // would not fire.
    code_field =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    set_accessible_name(code_field, "Verification Code");
    column->Add(code_field, 0, wxALL | wxEXPAND, 5);
    verify_button = new wxButton(this, wxID_ANY, "Verify");
    column->Add(verify_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    verify_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_verify(); });
    code_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_verify(); });
    // The char hook sees a key before the focused control does, so Escape works while the player
    // is in the text field.
    Bind(wxEVT_CHAR_HOOK, &VerificationDialog::on_char_hook, this);
    if (found_code) {
        // ChangeValue, unlike SetValue, sends no text event. Selecting the whole code lets a
        // player who types another one replace it at once.
        code_field->ChangeValue(*found_code);
        code_field->SelectAll();
        speak_as_character("No mail was sent. Your code is " + spelled_out(*found_code) +
                               ". Press Enter to verify.",
                           "narrator");
    }
    place_login_window(this);
    code_field->SetFocus();
}

// The player's own machine holds the mail anyway; reading it spares a hunt through a hidden
// folder. The code is also filled in, so Enter verifies at once.
std::optional<std::string> VerificationDialog::add_local_mail_lines(
    wxSizer* column, const std::filesystem::path& outbox) {
    no_mail_text = new wxStaticText(
        this, wxID_ANY,
        "No mail was sent: this game runs its own service, which keeps its mail in " +
            wxString::FromUTF8(outbox.string()));
    // Wrapped by hand because a static text does not break a long line itself, and the outbox path
    // can be wider than the dialog.
    no_mail_text->Wrap(TEXT_WIDTH);
    column->Add(no_mail_text, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    auto code = find_mailed_code(outbox, email_);
    if (code) {
        found_code_text = new wxStaticText(this, wxID_ANY, "Your code is " + wxString(*code));
        column->Add(found_code_text, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    return code;
}

// Blanks at both ends, as often come along with a pasted code, are cut before the empty check, so
// a field of spaces counts as empty. The lambda holds its own UTF-8 copy, since the local string
// ends with this method.
void VerificationDialog::on_verify() {
    wxString code = code_field->GetValue();
    code.Trim(true).Trim(false);
    if (code.empty()) {
        wxMessageBox("Please enter the verification code", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    connection_.when_ready(this, [this, typed = code.utf8_string()] { confirm(typed); });
}

// A refusal arrives as an exception whose text is shown to the player. The busy cursor lives
// inside the try block, so it is gone before either message box opens.
void VerificationDialog::confirm(const std::string& code) {
    try {
        wxBusyCursor busy;
        connection_.auth().confirm_registration(email_, code);
    } catch (const std::exception& failure) {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Verification Failed", wxOK | wxICON_ERROR,
                     this);
        return;
    }
    wxMessageBox("Email verified successfully! You can now login.", "Success",
                 wxOK | wxICON_INFORMATION, this);
    finish(wxID_OK);
}

// EndDialog makes ShowModal return this code: wxID_OK after a confirmed address, wxID_CANCEL after
// Escape.
void VerificationDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

void VerificationDialog::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        finish(wxID_CANCEL);
        return;
    }
    // Without Skip the other keys would stop here and never reach the code field.
    event.Skip();
}

}  // namespace glimmerfen
