/*
 * Shows the player one side of the dungeon in a modal dialog. The constructor reads the flag in
 * the game state once, and build_layout creates only the buttons for that side. Clicks run through
 * add_button's binding to a handler, which calls the dungeon rules or just closes. Nothing
 * rebuilds the layout afterwards, so a change of side shows only in a newly built dialog.
 */
#include "gui/dungeon_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/dungeon/dungeon.h"
#include "rules/dungeon/dungeon_visit.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

const wxColour INSIDE_COLOUR(0, 128, 0);

// A game state without a dungeon record counts as outside, as does a record that lacks the flag.
bool in_dungeon() {
    const Json* dungeon = find_map(game_state, "dungeon");
    return dungeon && read_bool(*dungeon, "in_dungeon", false);
}

}  // namespace

DungeonDialog::DungeonDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Dungeon", wxDefaultPosition, wxSize(600, 500)) {
    play_door_sound();
    // Read once and used for both the layout and the focus: build_layout leaves the other side's
    // button pointers null, so the two choices must agree.
    const bool inside = in_dungeon();
    build_layout(inside);
    (inside ? fight_button : enter_button)->SetFocus();
    CentreOnParent();
}

void DungeonDialog::build_layout(bool inside) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "The Dungeon");
    title->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    if (inside) {
        status_text = new wxStaticText(this, wxID_ANY, "You are currently exploring the dungeon!");
        status_text->SetForegroundColour(INSIDE_COLOUR);
        column->Add(status_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        fight_button = add_button(column, "Fight Monster", &DungeonDialog::on_fight);
        leave_button = add_button(column, "Leave Dungeon", &DungeonDialog::on_leave_dungeon);
    } else {
        status_text = new wxStaticText(this, wxID_ANY, "You are outside the dungeon.");
        column->Add(status_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        enter_button = add_button(column, "Enter Dungeon", &DungeonDialog::on_enter_dungeon);
    }
    close_button = add_button(column, "Close", &DungeonDialog::on_close, wxID_CLOSE);
    SetSizer(column);
    // Escape acts as a click on the button with this id, so it also goes through on_close and
    // plays the door sound.
    SetEscapeId(wxID_CLOSE);
}

wxButton* DungeonDialog::add_button(wxSizer* column, const wxString& label,
                                    void (DungeonDialog::*handler)(), int id) {
    auto* button = new wxButton(this, id, label);
    // The member pointer is captured by value, because the parameter is gone by the time a click
    // arrives.
    button->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
    column->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    return button;
}

void DungeonDialog::on_enter_dungeon() {
    enter_dungeon();
    // EndModal needs a running modal loop, so the dialog has to be opened with ShowModal.
    EndModal(wxID_OK);
}

void DungeonDialog::on_leave_dungeon() {
    leave_dungeon();
    EndModal(wxID_OK);
}

void DungeonDialog::on_fight() {
    const DungeonFight fight = fight_monster(encounter_monster());
    speak_as_character(fight.text, "narrator");
    if (fight.victory) {
        show_information(this, fight.text, "Victory!");
    } else {
        show_warning(this, fight.text, "Defeat");
    }
}

void DungeonDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
