/*
 * Sends the typed text to search_players, lists the players that come back and hands the selected
 * one to the gift dialog. The results are kept nowhere but in the list, so on_send_gift reads the
 * player back from the cells that player_row filled. A search that ends in a message shows it and
 * leaves the earlier results standing; one that succeeds replaces them, even with nothing.
 */
#include "gui/player_search_dialog.h"
#include "gui/accessible_name.h"
#include "gui/dialog_support.h"
#include "gui/gift_message_box.h"
#include "gui/send_gift_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "online/player_gifts.h"
#include "rules/seams/sound.h"
#include "rules/text/gift_texts.h"

namespace glimmerfen {

namespace {

// The values 0 to 3 are column positions. They have to match the order of the values in player_row
// and of the headings in build_layout, because on_send_gift finds its cells by them.
enum Column { USERNAME, EMAIL, LEVEL, BUBBLES };

wxVector<wxVariant> player_row(const Json& player) {
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(read_text(player, "username", "")));
    // The Email column holds the record's userId, and this text is what on_send_gift later passes
    // to SendGiftDialog. A record without one gives an empty cell.
    row.push_back(wxString::FromUTF8(read_text(player, "userId", "")));
    row.push_back(wxString::FromUTF8(player_level_text(player)));
    row.push_back(wxString::FromUTF8(player_bubbles_text(player)));
    return row;
}

}  // namespace

PlayerSearchDialog::PlayerSearchDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Find Players", wxDefaultPosition, wxSize(600, 400)) {
    build_layout();
    search_field->SetFocus();
    CentreOnParent();
}

void PlayerSearchDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Player Search");
    heading->SetFont(heading_font());
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    auto* search_row = new wxBoxSizer(wxHORIZONTAL);
    search_row->Add(new wxStaticText(this, wxID_ANY, "Search:"), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                    5);
    // Without wxTE_PROCESS_ENTER the field would not raise the wxEVT_TEXT_ENTER that starts a
    // search on Return.
    search_field =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    set_accessible_name(search_field, "Search");
    search_row->Add(search_field, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    search_button = new wxButton(this, wxID_ANY, "Search");
    search_row->Add(search_button, 0, wxALL, 5);
    column->Add(search_row, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);

    results_list = add_labelled_list(
        this, column,
        "Players:", {{"Username", 150}, {"Email", 200}, {"Level", 60}, {"Bubbles", 150}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    send_gift_button = new wxButton(this, wxID_ANY, "Send Gift");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    buttons->Add(send_gift_button, 0, wxALL, 5);
    buttons->Add(close_button, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    search_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_search(); });
    search_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_search(); });
    // Return on a found player sends them a gift, as the button would.
    results_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { on_send_gift(); });
    send_gift_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_send_gift(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    SetEscapeId(wxID_CLOSE);
}

void PlayerSearchDialog::on_search() {
    PlayerSearchResult result;
    {
        // The busy cursor lasts as long as this block, so it is gone before a message or the
        // results appear. That is why result is declared outside.
        wxBusyCursor busy;
        result = search_players(search_field->GetValue().utf8_string());
    }
    // A result without a message must carry players, if only an empty list, because they are
    // dereferenced below without another check.
    if (result.message) {
        show_gift_message(this, *result.message);
        return;
    }
    results_list->DeleteAllItems();
    for (const auto& player : *result.players) {
        // An entry that is not a JSON object is replaced by an empty one, so it still gets a row,
        // with a blank name and address.
        results_list->AppendItem(player_row(player.is_object() ? player : Json::object()));
    }
    // When nobody is found the focus stays where it was, ready for another search.
    if (results_list->GetItemCount() > 0) {
        select_first_row(results_list);
        results_list->SetFocus();
    }
}

void PlayerSearchDialog::on_send_gift() {
    int row = results_list->GetSelectedRow();
    // Has to come before the cast below: wxNOT_FOUND is -1, which as an unsigned row would be a
    // huge number.
    if (row == wxNOT_FOUND) {
        show_gift_message(this, {"Please select a player to send a gift to", "No Player Selected",
                                 GiftMessage::Icon::warning});
        return;
    }
    auto cell = [this, row](Column column) {
        return results_list->GetTextValue(static_cast<unsigned>(row), column).utf8_string();
    };
    // The unnamed dialog lives until the end of this statement, which is after ShowModal has
    // returned.
    SendGiftDialog(this, cell(EMAIL), cell(USERNAME)).ShowModal();
}

void PlayerSearchDialog::on_close() {
    play_door_sound();
    finish(wxID_CLOSE);
}

// Ends the modal loop when there is one; the code is kept either way.
void PlayerSearchDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

}  // namespace glimmerfen
