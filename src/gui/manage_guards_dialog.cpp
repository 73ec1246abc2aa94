/*
 * Shows a text row and an upgrade button for each guard kind that palace_guard_rows returns, or a
 * hint and no list when it returns none. A click on a kind's button and Return on its row both
 * lead to upgrade, which buys first and then reports, saves, plays a sound and closes the dialog.
 * Nothing is redrawn after a purchase, because success closes the window; a refusal leaves it open
 * with the rows and prices it was built with.
 */
#include "gui/manage_guards_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/palace/guard_upgrade.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/state/game_state.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

// A count of 3, a level of 2 and a display name of "Ogre" give "3 Ogre (Level 2)"; the name is not
// made plural.
wxString row_text(const GuardRow& row) {
    return wxString::FromUTF8(std::to_string(row.count) + " " + display_name(row.guard_class) +
                              " (Level " + std::to_string(row.level) + ")");
}

wxString upgrade_label(const GuardRow& row) {
    return wxString::FromUTF8("Upgrade " + display_name(row.guard_class) + " (" +
                              std::to_string(row.upgrade_cost) + " rubies)");
}

}  // namespace

ManageGuardsDialog::ManageGuardsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Manage Palace Guards", wxDefaultPosition, wxSize(500, 400)) {
    play_door_sound();
    build_layout();
    // build_layout creates the list only when there are guards, so without it the focus has to go
    // to the Close button.
    if (guards_list) {
        select_first_row(guards_list);
        guards_list->SetFocus();
    } else {
        close_button->SetFocus();
    }
    CentreOnParent();
}

void ManageGuardsDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Palace Guards");
    heading->SetFont(title_font());
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    const std::vector<GuardRow> rows = palace_guard_rows();
    if (rows.empty()) {
        no_guards_text = new wxStaticText(
            this, wxID_ANY,
            "No guards yet. Capture monsters in the dungeon or hire guards with diamonds.");
        column->Add(no_guards_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    } else {
        guards_list = add_labelled_list(this, column, "Guards:", {{"Guard", 300}});
        // This balance decides which buttons start enabled, and one exactly equal to the cost is
        // enough. The purchase itself is settled again at the click.
        const std::int64_t rubies = get_int("rubies", 0);
        for (const GuardRow& row : rows) {
            wxVector<wxVariant> cells;
            cells.push_back(row_text(row));
            guards_list->AppendItem(cells);
            auto* button = new wxButton(this, wxID_ANY, upgrade_label(row));
            button->Enable(rubies >= row.upgrade_cost);
            // The handler keeps its own copy of the kind, because rows is a local that is gone by
            // the time a button is clicked.
            button->Bind(wxEVT_BUTTON, [this, guard_class = row.guard_class](wxCommandEvent&) {
                upgrade(guard_class);
            });
            column->Add(button, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
            // The list row, the button and the kind are added in the same pass, so one index means
            // the same guards in all three; on_key_press relies on that.
            upgrade_buttons.push_back(button);
            guard_classes.push_back(row.guard_class);
        }
    }
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    Bind(wxEVT_CHAR_HOOK, &ManageGuardsDialog::on_key_press, this);
    // Makes Escape act as a press of Close, so it too runs on_close.
    SetEscapeId(wxID_CLOSE);
}

// Return on a row upgrades that row's guards, as its button would, unless a button has the
// focus: then it presses that button.
void ManageGuardsDialog::on_key_press(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        // The dialog gets the key before the focused control does. Unless it is skipped, Tab and
        // the arrows would not reach that control.
        event.Skip();
        return;
    }
    if (press_focused_button(this)) {
        return;
    }
    int row = guards_list ? guards_list->GetSelectedRow() : wxNOT_FOUND;
    if (row != wxNOT_FOUND) {
        upgrade(guard_classes.at(static_cast<std::size_t>(row)));
    }
}

// The rubies are read at the click, and the guards found by their kind's name: ticks go on
// under the message boxes.
void ManageGuardsDialog::upgrade(const std::string& guard_class) {
    GuardUpgrade result = upgrade_guard(guard_class);
    if (!result.success) {
        // A refusal that comes without a message is passed over silently, and the dialog stays as
        // it was.
        if (!result.message.empty()) {
            show_warning(this, result.message, result.title);
        }
        return;
    }
    show_information(this, result.message, result.title);
    auto_save();
    play_cash_sound();
    EndModal(wxID_OK);
}

void ManageGuardsDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
