#include "gui/verification_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "online/cognito_auth.h"

namespace glimmerfen {

VerificationDialog::VerificationDialog(wxWindow* parent, CognitoAuth& auth,
                                       const std::string& email)
    : wxDialog(parent, wxID_ANY, "Verify Email", wxDefaultPosition, wxSize(350, 200)),
      auth_(auth),
      email_(email) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Email Verification");
    heading->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(
        new wxStaticText(this, wxID_ANY,
                         "Enter the verification code sent to:\n" + wxString::FromUTF8(email)),
        0, wxALL, 5);
    column->Add(new wxStaticText(this, wxID_ANY, "Verification Code:"), 0, wxLEFT | wxRIGHT, 5);
    code_field =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    column->Add(code_field, 0, wxALL | wxEXPAND, 5);
    verify_button = new wxButton(this, wxID_ANY, "Verify");
    column->Add(verify_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    verify_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_verify(); });
    code_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_verify(); });
    Bind(wxEVT_CHAR_HOOK, &VerificationDialog::on_char_hook, this);
    code_field->SetFocus();
}

void VerificationDialog::on_verify() {
    wxString code = code_field->GetValue();
    code.Trim(true).Trim(false);
    if (code.empty()) {
        wxMessageBox("Please enter the verification code", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    try {
        wxBusyCursor busy;
        auth_.confirm_registration(email_, code.utf8_string());
    } catch (const std::exception& failure) {
        wxMessageBox(wxString::FromUTF8(failure.what()), "Verification Failed", wxOK | wxICON_ERROR,
                     this);
        return;
    }
    wxMessageBox("Email verified successfully! You can now login.", "Success",
                 wxOK | wxICON_INFORMATION, this);
    finish(wxID_OK);
}

void VerificationDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

void VerificationDialog::on_char_hook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        finish(wxID_CANCEL);
        return;
    }
    event.Skip();
}

}  // namespace glimmerfen
