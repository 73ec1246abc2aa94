/*
 * Builds the gift form, hands its contents to send_gift and turns the reply into either a closed
 * dialog or another try. The recipient is fixed by the constructor; the send button and Return in
 * the amount field both lead to on_send, which passes the controls' text on, redraws the balances
 * and then shows the reply. Sending and cancelling both end through finish. Balances are read from
 * the game state at each redraw and never kept here.
 */
#include "gui/send_gift_dialog.h"
#include "gui/accessible_name.h"
#include "gui/dialog_support.h"
#include "gui/gift_message_box.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "online/player_gifts.h"
#include "rules/seams/sound.h"
#include "rules/state/game_state.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// The cast to double is exact for whole amounts up to 2^53.
wxString resource_line(const char* name, std::int64_t amount) {
    return wxString::FromUTF8(std::string(name) + ": " +
                              format_number(static_cast<double>(amount)));
}

}  // namespace

SendGiftDialog::SendGiftDialog(wxWindow* parent, std::string recipient_email,
                               const std::string& recipient_name)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Send Gift to " + recipient_name),
               wxDefaultPosition, wxSize(400, 300)),
      recipient_email_(std::move(recipient_email)) {
    build_layout(GetTitle());
    type_choice->SetFocus();
    CentreOnParent();
}

void SendGiftDialog::build_layout(const wxString& heading_text) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, heading_text);
    heading->SetFont(title_font());
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Gift Type:"), 0, wxALIGN_CENTER_VERTICAL);
    // on_send passes the selected text itself, so these strings are the gift types given to
    // send_gift as well as the words on screen.
    wxString types[] = {"bubbles", "diamonds", "rubies"};
    type_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, types);
    type_choice->SetSelection(0);
    set_accessible_name(type_choice, "Gift Type");
    grid->Add(type_choice, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Amount:"), 0, wxALIGN_CENTER_VERTICAL);
    // The amount stays text and on_send passes it on unparsed. Without wxTE_PROCESS_ENTER the
    // field would not send the event that makes Return send the gift.
    amount_field = new wxTextCtrl(this, wxID_ANY, "1000", wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
    set_accessible_name(amount_field, "Amount");
    grid->Add(amount_field, 1, wxEXPAND);
    column->Add(grid, 0, wxALL | wxEXPAND, 10);

    column->Add(new wxStaticText(this, wxID_ANY, "Your Resources:"), 0, wxLEFT | wxRIGHT, 10);
    // The labels start empty and must all exist before refresh_resources writes to them.
    for (auto*& text : resource_texts) {
        text = new wxStaticText(this, wxID_ANY, "");
        column->Add(text, 0, wxLEFT | wxRIGHT, 10);
    }
    refresh_resources();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    send_button = new wxButton(this, wxID_ANY, "Send Gift");
    cancel_button = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(send_button, 0, wxALL, 5);
    buttons->Add(cancel_button, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizer(column);

    amount_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_send(); });
    send_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_send(); });
    cancel_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_cancel(); });
    // Escape counts as a press of Cancel, so it also plays the door sound.
    SetEscapeId(wxID_CANCEL);
}

void SendGiftDialog::refresh_resources() {
    resource_texts[0]->SetLabel(resource_line("Bubbles", get_bubble_balance()));
    resource_texts[1]->SetLabel(resource_line("Diamonds", get_int("diamonds", 0)));
    resource_texts[2]->SetLabel(resource_line("Rubies", get_int("rubies", 0)));
}

void SendGiftDialog::on_send() {
    GiftCallResult result;
    {
        // The block ends the busy cursor before the message box opens.
        wxBusyCursor busy;
        result = send_gift(recipient_email_, type_choice->GetStringSelection().utf8_string(),
                           amount_field->GetValue().utf8_string());
    }
    // Done before the message and after a refusal too, so the balances behind the box are current.
    refresh_resources();
    show_gift_message(this, result.message);
    if (result.done) {
        finish(wxID_OK);
    }
}

void SendGiftDialog::on_cancel() {
    play_door_sound();
    finish(wxID_CANCEL);
}

// Ends the modal loop when there is one; the code is kept either way.
void SendGiftDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

}  // namespace glimmerfen
