/*
 * Lists pending gifts and lets the player accept the selected one. The constructor builds the
 * controls and then loads; Refresh and a successful accept run the same load again. The gifts
 * array and the list rows are replaced together and share their indices, which is how on_accept
 * gets from a selected row to its gift.
 */
#include "gui/gifts_dialog.h"
#include "gui/dialog_support.h"
#include "gui/gift_message_box.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "online/player_gifts.h"
#include "rules/seams/sound.h"
#include "rules/text/gift_texts.h"

namespace glimmerfen {

namespace {

// The cells must stay in the order of the columns set up in build_layout: From, Type, Amount,
// Timestamp.
wxVector<wxVariant> gift_row(const Json& gift) {
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(read_text(gift, "from", "")));
    row.push_back(wxString::FromUTF8(read_text(gift, "giftType", "")));
    row.push_back(wxString::FromUTF8(gift_amount_text(gift)));
    row.push_back(wxString::FromUTF8(gift_time_text(gift)));
    return row;
}

}  // namespace

GiftsDialog::GiftsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Your Gifts", wxDefaultPosition, wxSize(500, 400)) {
    // Must come before load_gifts, which fills the list created here.
    build_layout();
    load_gifts();
    gifts_list->SetFocus();
    CentreOnParent();
}

void GiftsDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Pending Gifts");
    heading->SetFont(heading_font());
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    gifts_list = add_labelled_list(
        this, column, "Gifts:", {{"From", 120}, {"Type", 80}, {"Amount", 100}, {"Timestamp", 150}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    refresh_button = new wxButton(this, wxID_ANY, "Refresh");
    accept_button = new wxButton(this, wxID_ANY, "Accept Gift");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    for (auto* button : {refresh_button, accept_button, close_button}) {
        buttons->Add(button, 0, wxALL, 5);
    }
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    refresh_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { load_gifts(); });
    // Return on a gift accepts it, as the button would.
    gifts_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { on_accept(); });
    accept_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_accept(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    SetEscapeId(wxID_CLOSE);
}

void GiftsDialog::load_gifts() {
    // Declared outside the block so that the busy cursor is gone before a message box can open.
    PendingGiftsResult result;
    {
        wxBusyCursor busy;
        result = load_pending_gifts();
    }
    // A message means there is no new list to show: the earlier gifts and rows stay as they were,
    // still matching each other.
    if (result.message) {
        show_gift_message(this, *result.message);
        return;
    }
    gifts = *result.gifts;
    gifts_list->DeleteAllItems();
    for (const auto& gift : gifts) {
        // An entry that is not an object still gets a row, built from an empty object. Skipping it
        // would shift the rows after it: with three entries and a malformed second one, row 2 must
        // still stand for gifts[2].
        gifts_list->AppendItem(gift_row(gift.is_object() ? gift : Json::object()));
    }
    select_first_row(gifts_list);
}

// The gift is named by its timestamp, read at the click; the list is loaded again only after
// the box, so no row index outlives it.
void GiftsDialog::on_accept() {
    int row = gifts_list->GetSelectedRow();
    // The not-found test comes first because the cast would turn a negative row into a huge index.
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= gifts.size()) {
        show_gift_message(this, {"Please select a gift to accept", "No Gift Selected",
                                 GiftMessage::Icon::warning});
        return;
    }
    const Json& gift = gifts[static_cast<std::size_t>(row)];
    // A copy, not a reference, so it does not depend on the gifts array that load_gifts replaces.
    // An entry that is not an object gives a null timestamp.
    Json timestamp = gift.is_object() ? gift.value("timestamp", Json()) : Json();
    GiftCallResult result;
    {
        wxBusyCursor busy;
        result = accept_gift(timestamp);
    }
    show_gift_message(this, result.message);
    // A call that did not succeed leaves the list and its selection alone, so the player can try
    // again.
    if (result.done) {
        load_gifts();
    }
}

void GiftsDialog::on_close() {
    play_door_sound();
    finish(wxID_CLOSE);
}

// Ends the modal loop when there is one; the code is kept either way.
void GiftsDialog::finish(int code) {
    // Set first because EndDialog merely hides a dialog that is not modal, without storing the
    // code.
    SetReturnCode(code);
    EndDialog(code);
}

}  // namespace glimmerfen
