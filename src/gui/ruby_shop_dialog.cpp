/*
 * Sells the items of RUBY_SHOP and stays open from one purchase to the next. The buy button and
 * Return on the list both go through on_buy_selected, which turns the selected row into a key by
 * its position in item_keys. After a successful purchase buy_item refills the list and the balance
 * line from the game state, since levels, costs and affordable amounts may have changed. A refused
 * one just shows its warning.
 */
#include "gui/ruby_shop_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/seams/sound.h"
#include "rules/shops/ruby_shop.h"
#include "rules/state/game_state.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

wxString rubies_label() {
    return "You have " + std::to_string(get_int("rubies", 0)) + " rubies";
}

// The balance is passed in, so that all rows of one refill work out "Can Buy" from the same
// number.
wxVector<wxVariant> item_row(const RubyItem& item, std::int64_t rubies) {
    // Looked up first because both the cost and the affordable count depend on it.
    std::int64_t level = ruby_item_level(item);
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(display_name(item.key)));
    // An item for which no cost comes back shows 0 here.
    row.push_back(std::to_string(get_ruby_item_cost(item.key, level).value_or(0)));
    row.push_back(std::to_string(level));
    row.push_back(wxString::FromUTF8(std::string(item.description)));
    row.push_back(std::to_string(get_max_affordable_ruby_items(item.key, rubies, level)));
    return row;
}

}  // namespace

RubyShopDialog::RubyShopDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Ruby Shop", wxDefaultPosition, wxSize(700, 500)) {
    play_door_sound();
    build_layout();
    // The rows have to exist before the first of them can be selected.
    refresh_items_list();
    select_first_row(items_list);
    items_list->SetFocus();
    CentreOnParent();
}

void RubyShopDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "Ruby Shop");
    title->SetFont(title_font());
    column->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    rubies_text = new wxStaticText(this, wxID_ANY, rubies_label());
    column->Add(rubies_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    items_list = add_labelled_list(
        this, column, "Items:",
        {{"Item", 150}, {"Cost", 100}, {"Level", 80}, {"Description", 250}, {"Can Buy", 80}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buy_button = new wxButton(this, wxID_ANY, "Buy Selected Item");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    buttons->Add(buy_button, 0, wxALL, 5);
    buttons->Add(close_button, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    buy_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_buy_selected(); });
    Bind(wxEVT_CHAR_HOOK, &RubyShopDialog::on_key_press, this);
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    SetEscapeId(wxID_CLOSE);
}

void RubyShopDialog::refresh_items_list() {
    // DeleteAllItems drops the selection, which is why the refill is handed to keep_selected_row
    // as a function instead of being run directly.
    keep_selected_row(items_list, [this] {
        items_list->DeleteAllItems();
        // Emptied along with the list, so that it holds one key per row: the key of row 2 is
        // item_keys[2].
        item_keys.clear();
        std::int64_t rubies = get_int("rubies", 0);
        for (const auto& item : RUBY_SHOP) {
            items_list->AppendItem(item_row(item, rubies));
            item_keys.emplace_back(item.key);
        }
    });
}

// Return buys the selected item, as the buy button would, unless a button has the focus: then it
// presses that button.
void RubyShopDialog::on_key_press(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (!press_focused_button(this)) {
            on_buy_selected();
        }
        // Return is not skipped, so the focused control does not act on it a second time.
        return;
    }
    event.Skip();
}

void RubyShopDialog::on_buy_selected() {
    int row = items_list->GetSelectedRow();
    // Catches the -1 of an empty selection before it is cast to an index.
    if (row == wxNOT_FOUND) {
        show_warning(this, "Please select an item to buy.", "No Item Selected");
        return;
    }
    // If the list and item_keys ever disagreed, at() would throw instead of reading past the end.
    buy_item(item_keys.at(static_cast<std::size_t>(row)));
}

// The rubies are read at the click: feedings keep paying them while the shop is open.
void RubyShopDialog::buy_item(const std::string& item_key) {
    RubyPurchase purchase = buy_ruby_item(item_key);
    if (!purchase.success) {
        show_warning(this, purchase.message, purchase.title);
        return;
    }
    show_information(this, purchase.message, purchase.title);
    // Runs once the message is dismissed, so rubies paid in while it was open are counted too.
    refresh_items_list();
    rubies_text->SetLabel(rubies_label());
    // The new balance can be wider or narrower than the old one, as from 1000 to 950, and the
    // label has to be centred again.
    Layout();
}

void RubyShopDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
