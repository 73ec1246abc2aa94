/*
 * Shows the library's status as list rows and turns the buttons into calls on the library rules,
 * which hold the state. The constructor builds the controls before it fills them, and starts the
 * timers last. Entering, leaving and a started upgrade change the rules first, then save, then
 * call update_status, which asks the rules again instead of remembering anything. The one-second
 * tick goes through the same refresh, and the backup tick also keeps the main timer alive. Both
 * timers have to stop before the dialog ends.
 */
#include "gui/library_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <exception>
#include <sstream>

#include "gui/dialog_support.h"
#include "rules/library/library_events.h"
#include "rules/library/library_record.h"
#include "rules/library/library_upgrades.h"
#include "rules/library/library_visits.h"
#include "rules/library/spell_learning.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/support/debug_log.h"

namespace glimmerfen {

namespace {

constexpr int TIMER_MS = 1000;
constexpr int BACKUP_TIMER_MS = 5000;

// A final newline adds no row, but a blank line in the middle is kept: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives no lines at all.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text is joined as UTF-8 bytes and converted once at the end, because the bullets are not
// plain ASCII.
wxString confirmation_text(const LibraryUpgradePlan& plan) {
    return wxString::FromUTF8("Library upgrade will:\n• Upgrade " + std::to_string(plan.levels) +
                              " levels (to level " + std::to_string(plan.final_level) +
                              ")\n• Use " + std::to_string(plan.artifacts_used) +
                              " artifacts\n• Take " + plan.time_text + "\n\nProceed with upgrade?");
}

}  // namespace

LibraryDialog::LibraryDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Library", wxDefaultPosition, wxSize(600, 500)) {
    play_door_sound();
    // Comes before build_layout, which asks is_in_library for the wording and colour of place_text
    // and does not ask again.
    if (!is_in_library()) {
        initialize_library();
    }
    build_layout();
    // Needs the controls from build_layout, and has to fill the list before its first row can be
    // selected.
    update_status();
    select_first_row(status_list);
    if (is_in_library()) {
        status_list->SetFocus();
    } else {
        // The enter button is visible only while the player is outside, so it can take the focus
        // just in this case.
        enter_button->SetFocus();
    }
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { on_timer(); });
    backup_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { on_backup_timer(); });
    timer.Start(TIMER_MS);
    backup_timer.Start(BACKUP_TIMER_MS);
    CentreOnParent();
}

void LibraryDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "The Mystical Library");
    heading->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    bool inside = is_in_library();
    place_text = new wxStaticText(
        this, wxID_ANY,
        inside ? "You are studying in the library!" : "You are outside the library.");
    if (inside) {
        place_text->SetForegroundColour(wxColour(128, 0, 128));
    }
    column->Add(place_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // One status fact a row, so that a screen reader can go through them line by line.
    status_list = add_labelled_list(this, column, "Library status:", {{"Status", 540}});
    add_buttons(column);
    SetSizer(column);
    // Escape presses the Close button and so runs on_close, with the door sound and wxID_CLOSE,
    // unlike the title bar below.
    SetEscapeId(wxID_CLOSE);
    // The title bar's close ends the dialog as a cancel, without the door.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        stop_timers();
        EndModal(wxID_CANCEL);
    });
}

void LibraryDialog::add_buttons(wxSizer* column) {
    upgrade_button = new wxButton(this, wxID_ANY, "Upgrade Library");
    enter_button = new wxButton(this, wxID_ANY, "Enter Library");
    leave_button = new wxButton(this, wxID_ANY, "Leave Library");
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    for (wxButton* button : {upgrade_button, enter_button, leave_button, close_button}) {
        column->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    }
    upgrade_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_upgrade_library(); });
    enter_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_enter_library(); });
    leave_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_leave_library(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
}

// Exactly one of the enter and leave buttons is visible at a time. Show alone does not move the
// other controls, so Layout closes the gap or makes room.
void LibraryDialog::update_status() {
    show_status_lines(split_lines(get_library_status()));
    bool inside = is_in_library();
    enter_button->Show(!inside);
    leave_button->Show(inside);
    Layout();
}

// Rows change in place: refilling the list every second would make a screen reader announce
// the focused row again and again.
void LibraryDialog::show_status_lines(const std::vector<std::string>& lines) {
    // With 5 rows shown and 3 new lines, rows 0 to 2 are compared and only those that differ are
    // written, then rows 4 and 3 are deleted. With more lines than rows, the extra ones are
    // appended. Deleting from the end leaves the numbers of the remaining rows as they were.
    for (unsigned row = 0; row < lines.size(); ++row) {
        wxString line = wxString::FromUTF8(lines[row]);
        if (row >= static_cast<unsigned>(status_list->GetItemCount())) {
            wxVector<wxVariant> cells;
            cells.push_back(line);
            status_list->AppendItem(cells);
        } else if (status_list->GetTextValue(row, 0) != line) {
            status_list->SetTextValue(line, row, 0);
        }
    }
    while (static_cast<unsigned>(status_list->GetItemCount()) > lines.size()) {
        status_list->DeleteItem(status_list->GetItemCount() - 1);
    }
}

// The button just pressed disappears, so the keyboard goes to what now matters.
void LibraryDialog::on_enter_library() {
    enter_library();
    auto_save();
    update_status();
    status_list->SetFocus();
}

// The leave button is hidden by update_status, which also shows the enter button; the focus moves
// only after that, since a hidden button cannot take it.
void LibraryDialog::on_leave_library() {
    leave_library();
    auto_save();
    update_status();
    enter_button->SetFocus();
}

void LibraryDialog::on_timer() {
    // When the check reports something, a second refresh is queued to run after this handler
    // returns, on top of the direct one below. A queued call is dropped if the dialog is destroyed
    // first.
    if (check_spell_learning()) {
        CallAfter([this] { update_status(); });
    }
    update_status();
}

void LibraryDialog::on_backup_timer() {
    // Comes before the check for being inside, so a stopped main timer is started again even while
    // the player is outside.
    if (!timer.IsRunning()) {
        timer.Start(TIMER_MS);
        trace_library("Main timer stopped! Restarting...");
    }
    if (!is_in_library()) {
        return;
    }
    // An empty result means there is nothing to trace. The texts go only to the trace; the list
    // picks up changes at the next main tick. A standard exception is logged and ends just this
    // pass, so the next one runs five seconds later.
    try {
        if (auto events = auto_library_events()) {
            for (const auto& text : *events) {
                trace_library("Backup timer event: " + text);
            }
        }
    } catch (const std::exception& error) {
        debug_log(std::string("Exception in library events: ") + error.what());
    }
}

// One upgrade runs at a time, so a plan of several levels starts only the next one; the closing
// box tells what really happened.
void LibraryDialog::on_upgrade_library() {
    BulkLibraryUpgrade answer = bulk_library_upgrade();
    // Without a plan there is only a message to show, and neither the question nor the start is
    // reached.
    if (!answer.plan) {
        show_information(this, answer.message, "Library Upgrade");
        return;
    }
    if (wxMessageBox(confirmation_text(*answer.plan), "Confirm Library Upgrade",
                     wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        return;
    }
    // Reached only after a clear yes; any other way out of the question starts nothing. A refused
    // start is not saved, but the status is refreshed in both cases.
    LibraryUpgradeStart start = start_library_upgrade();
    if (start.started) {
        auto_save();
        show_information(this, start.message, "Upgrade Complete");
    } else {
        show_warning(this, start.message, "Upgrade Complete");
    }
    update_status();
}

void LibraryDialog::on_close() {
    stop_timers();
    play_door_sound();
    EndModal(wxID_CLOSE);
}

// Both have to stop: a backup timer left running would start the main one again at its next tick.
void LibraryDialog::stop_timers() {
    timer.Stop();
    backup_timer.Stop();
}

}  // namespace glimmerfen
