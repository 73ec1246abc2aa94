/*
 * Shows the owned weapons in a list and buys upgrades for the selected one. The upgrade button and
 * the Return key both lead to on_upgrade_weapon, which turns the selected row into a key through
 * weapon_keys and hands it to upgrade_weapon. After a purchase the list and the diamond count are
 * rebuilt from the game state, the result is spoken and the game is saved. Escape and the Close
 * button both end in on_close.
 */
#include "gui/weapons_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/combat/weapons.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

wxString diamonds_label() {
    return "You have " + std::to_string(get_int("diamonds", 0)) + " diamonds";
}

// The values must follow the order of the columns set up in build_layout: name, level, element,
// damage, cost.
wxVector<wxVariant> weapon_row(const OwnedWeapon& weapon) {
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(display_name(weapon.key)));
    row.push_back(std::to_string(weapon.level));
    row.push_back(wxString::FromUTF8(weapon.element));
    row.push_back(std::to_string(weapon.damage));
    row.push_back(wxString::FromUTF8(std::to_string(weapon.upgrade_cost) + "💎"));
    return row;
}

}  // namespace

WeaponsDialog::WeaponsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Weapons", wxDefaultPosition, wxSize(700, 500)) {
    play_door_sound();
    build_layout();
    // The layout creates the list control, so it must come before the filling, and the first row
    // can be selected only once there are rows.
    refresh_weapons_list();
    select_first_row(weapons_list);
    weapons_list->SetFocus();
    CentreOnParent();
}

void WeaponsDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "Your Weapons");
    title->SetFont(title_font());
    column->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    diamonds_text = new wxStaticText(this, wxID_ANY, diamonds_label());
    column->Add(diamonds_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    weapons_list = add_labelled_list(
        this, column, "Weapons:",
        {{"Weapon", 150}, {"Level", 80}, {"Element", 100}, {"Damage", 80}, {"Upgrade Cost", 120}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    upgrade_button = new wxButton(this, wxID_ANY, "Upgrade Selected Weapon");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    buttons->Add(upgrade_button, 0, wxALL, 5);
    buttons->Add(close_button, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    upgrade_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_upgrade_weapon(); });
    // The hook sees a key before the focused control does, so Return can be handled here even
    // while the list has the focus.
    Bind(wxEVT_CHAR_HOOK, &WeaponsDialog::on_key_press, this);
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    // Makes Escape act as a press of the Close button, so the door sound plays that way too.
    SetEscapeId(wxID_CLOSE);
}

void WeaponsDialog::refresh_weapons_list() {
    // Rows and keys are cleared and refilled in one pass, so row n stands for weapon_keys[n];
    // sorting or filtering one without the other would upgrade the wrong weapon.
    keep_selected_row(weapons_list, [this] {
        weapons_list->DeleteAllItems();
        weapon_keys.clear();
        for (const auto& weapon : list_owned_weapons()) {
            weapons_list->AppendItem(weapon_row(weapon));
            weapon_keys.push_back(weapon.key);
        }
    });
}

// Return upgrades the selected weapon, as the upgrade button would, unless a button has the
// focus: then it presses that button.
void WeaponsDialog::on_key_press(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (!press_focused_button(this)) {
            on_upgrade_weapon();
        }
        // Return without Skip ends the key's handling here, so it does not also activate a
        // control.
        return;
    }
    // Other keys go on to the focused control; without this the arrows would no longer move
    // through the list.
    event.Skip();
}

// The diamonds are read at the click: the game goes on paying them while the dialog is open.
void WeaponsDialog::on_upgrade_weapon() {
    int row = weapons_list->GetSelectedRow();
    if (row == wxNOT_FOUND) {
        show_warning(this, "Please select a weapon to upgrade.", "No Weapon Selected");
        return;
    }
    WeaponUpgrade upgrade = upgrade_weapon(weapon_keys.at(static_cast<std::size_t>(row)));
    // Nothing was bought, so the list, the speech and the save are left alone.
    if (upgrade.levels_gained == 0) {
        show_warning(this, "You can't afford any upgrades for this weapon!",
                     "Insufficient Diamonds");
        return;
    }
    refresh_weapons_list();
    diamonds_text->SetLabel(diamonds_label());
    // The new count can be wider or narrower than the old one, so the centred text is placed
    // again.
    Layout();
    speak_as_character(upgrade.announcement, "narrator");
    auto_save();
}

void WeaponsDialog::on_close() {
    play_door_sound();
    // EndModal requires the dialog to have been opened with ShowModal.
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
