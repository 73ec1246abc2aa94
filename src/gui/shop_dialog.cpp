/*
 * Lists the upgrades found in the game state, passes purchases to the shop rules and redraws from
 * the state they leave behind. Opening plays the door sound, speaks the balance and fills the
 * list. Buying turns the selected row back into a name, calls the rule for one or for the most
 * affordable, and gives the outcome to show_outcome, which refreshes the list or warns. Prices and
 * counts are read again at each refresh.
 */
#include "gui/shop_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/shops/bubble_shop.h"
#include "rules/state/game_state.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// The cells follow the column order set in build_layout. The first must stay the bare name,
// because selected_upgrade reads it back to tell the rules what to buy.
wxVector<wxVariant> upgrade_row(const std::string& name, const Json& upgrade) {
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(name));
    row.push_back(wxString::FromUTF8(format_thousands(read_int(upgrade, "cost", 0))));
    // The key is tested first because a const Json must not be indexed with a missing one. A
    // missing boost shows "+0 BPS"; dump writes 5 as "+5 BPS" and 0.5 as "+0.5 BPS".
    const Json boost =
        upgrade.is_object() && upgrade.contains("boost") ? upgrade["boost"] : Json(0);
    row.push_back(wxString::FromUTF8("+" + boost.dump() + " BPS"));
    row.push_back(wxString::FromUTF8(std::to_string(read_int(upgrade, "owned", 0))));
    return row;
}

}  // namespace

ShopDialog::ShopDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Bubble Shop", wxDefaultPosition, wxSize(600, 500)) {
    play_door_sound();
    speak_as_character(
        "Bubble Shop. You have " + format_thousands(get_bubble_balance()) + " bubbles.",
        "narrator");
    build_layout();
    refresh_list();
    // Needs the rows from refresh_list; with one selected, Return can buy at once.
    select_first_row(upgrade_list);
    upgrade_list->SetFocus();
    CentreOnParent();
}

void ShopDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    title_text = new wxStaticText(this, wxID_ANY, "");
    title_text->SetFont(title_font());
    column->Add(title_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    upgrade_list = add_labelled_list(
        this, column,
        "Upgrades:", {{"Upgrade", 150}, {"Cost", 100}, {"Boost", 100}, {"Owned", 80}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buy_max_button = new wxButton(this, wxID_ANY, "Buy Max Affordable (Enter)");
    buy_one_button = new wxButton(this, wxID_ANY, "Buy One");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    for (auto* button : {buy_max_button, buy_one_button, close_button}) {
        buttons->Add(button, 0, wxALL, 5);
    }
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    buy_max_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_buy_max(); });
    buy_one_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_buy_one(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    // The hook sees a key before the focused control does, so Return arrives here even while the
    // list has the focus.
    Bind(wxEVT_CHAR_HOOK, &ShopDialog::on_key_press, this);
    SetEscapeId(wxID_CLOSE);
}

void ShopDialog::refresh_list() {
    // Emptying the list loses the selection, so the refill runs inside keep_selected_row;
    // otherwise the player would have to pick the row again before each purchase.
    keep_selected_row(upgrade_list, [this] {
        upgrade_list->DeleteAllItems();
        if (const Json* upgrades = find_map(game_state, "upgrades")) {
            for (const auto& [name, upgrade] : upgrades->items()) {
                upgrade_list->AppendItem(upgrade_row(name, upgrade));
            }
        }
    });
    title_text->SetLabel("Bubble Shop (Bubbles: " + format_thousands(get_bubble_balance()) + ")");
    // The title's width changes with the balance, so it is centred again.
    Layout();
}

void ShopDialog::on_key_press(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (!press_focused_button(this)) {
            on_buy_max();
        }
        // Not skipping the event keeps Return from also acting on the focused control.
        return;
    }
    event.Skip();
}

std::optional<std::string> ShopDialog::selected_upgrade() {
    int row = upgrade_list->GetSelectedRow();
    if (row == wxNOT_FOUND) {
        show_warning(this, "Please select an upgrade first!", "No Selection");
        return std::nullopt;
    }
    return upgrade_list->GetTextValue(row, 0).utf8_string();
}

void ShopDialog::on_buy_max() {
    if (auto name = selected_upgrade()) {
        show_outcome(buy_max_upgrade(*name));
    }
}

void ShopDialog::on_buy_one() {
    if (auto name = selected_upgrade()) {
        show_outcome(buy_one_upgrade(*name));
    }
}

// A purchase has been spoken by the rule; the list shows the new price and count.
void ShopDialog::show_outcome(const ShopOutcome& outcome) {
    // A refusal leaves the list alone, and one without a message shows nothing.
    if (outcome.success) {
        refresh_list();
    } else if (!outcome.message.empty()) {
        show_warning(this, outcome.message, outcome.title);
    }
}

void ShopDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
