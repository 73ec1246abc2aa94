/*
 * Builds the palace window around one flag, inside_, read from the game state at construction. It
 * picks the status line, the wording of the enter or leave button and the rule that button calls,
 * so the three agree while the window is open. Entering or leaving ends the dialog with wxID_OK
 * and closing ends it with wxID_CLOSE, while managing guards opens a nested dialog and then
 * returns here.
 */
#include "gui/palace_dialog.h"
#include "gui/manage_guards_dialog.h"

#include <wx/sizer.h>

#include "rules/palace/palace.h"
#include "rules/palace/palace_visit.h"
#include "rules/seams/sound.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

const wxColour INSIDE_COLOUR(0, 128, 0);

// A game state with no palace record, or a record with no in_palace entry, counts as being
// outside.
bool player_in_palace() {
    const Json* palace = find_map(game_state, "palace");
    return palace && read_bool(*palace, "in_palace", false);
}

}  // namespace

PalaceDialog::PalaceDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Palace", wxDefaultPosition, wxSize(700, 600)),
      inside_(player_in_palace()) {
    play_door_sound();
    // Reads inside_, which the initialiser list has already set, and creates the button that takes
    // the focus next.
    build_layout();
    enter_leave_button->SetFocus();
    CentreOnParent();
}

void PalaceDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "The Palace");
    heading->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    status_text = new wxStaticText(
        this, wxID_ANY,
        inside_ ? "You are currently in the palace!" : "You are outside the palace.");
    if (inside_) {
        status_text->SetForegroundColour(INSIDE_COLOUR);
    }
    column->Add(status_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    guards_text =
        new wxStaticText(this, wxID_ANY, "Palace Guards: " + std::to_string(palace_guard_count()));
    column->Add(guards_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    manage_guards_button = new wxButton(this, wxID_ANY, "Manage Guards");
    enter_leave_button = new wxButton(this, wxID_ANY, inside_ ? "Leave Palace" : "Enter Palace");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    // The order here is the order from top to bottom, and it matches the order of creation, which
    // Tab follows.
    for (wxButton* button : {manage_guards_button, enter_leave_button, close_button}) {
        column->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    }
    SetSizer(column);

    manage_guards_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_manage_guards(); });
    enter_leave_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_enter_or_leave(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    SetEscapeId(wxID_CLOSE);
}

void PalaceDialog::on_manage_guards() {
    // The dialog can live on the stack because ShowModal returns only once it has ended. Its
    // result is not needed: this window shows neither guard levels nor rubies.
    ManageGuardsDialog guards(this);
    guards.ShowModal();
}

// The button says what it does as the dialog opened; a tick cannot move the player in or out.
void PalaceDialog::on_enter_or_leave() {
    if (inside_) {
        leave_palace();
    } else {
        enter_palace();
    }
    EndModal(wxID_OK);
}

void PalaceDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
