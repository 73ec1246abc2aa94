/*
 * Shows the player's backups in a modal list, from which a game can be restored, exported or
 * imported. Loading fills the listing and the list control in the same order, so a row number is
 * also an index into the listing. Restore and import both ask a yes/no question, do the work under
 * a busy cursor, report the outcome and load the list again only if something was done. Export
 * only writes the chosen file and reports.
 */
#include "gui/backups_dialog.h"
#include "gui/dialog_support.h"
#include "gui/wrapped_label.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "rules/seams/clock.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/text/backup_texts.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr int NOTE_WIDTH = 500;
constexpr const char* FILE_TYPES = "Saved games (*.json)|*.json|All files|*";

wxVector<wxVariant> backup_row(const Backup& backup) {
    wxVector<wxVariant> row;
    row.push_back(wxString::FromUTF8(backup_time_text(backup.saved_at)));
    row.push_back(wxString::FromUTF8(format_thousands(backup.balances.bubbles)));
    row.push_back(wxString::FromUTF8(format_thousands(backup.balances.diamonds)));
    row.push_back(wxString::FromUTF8(format_thousands(backup.balances.rubies)));
    return row;
}

// The file dialog's path as the system names files: UTF-16 on Windows, the file-name encoding
// elsewhere, so a name in any script reaches the right file.
std::filesystem::path path_of(const wxString& text) {
#ifdef __WINDOWS__
    return std::filesystem::path(text.ToStdWstring());
#else
    return std::filesystem::path(std::string(text.fn_str()));
#endif
}

// The name with its extension but without the folders, in UTF-8 like the other texts passed to the
// rules.
std::string shown_name_of(const wxString& path) {
    return wxFileName(path).GetFullName().utf8_string();
}

}  // namespace

BackupsDialog::BackupsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Your Backups", wxDefaultPosition, wxSize(560, 440)) {
    // The layout has to come first: loading writes into the note and the list that it creates.
    build_layout();
    load_backups();
    backups_list->SetFocus();
    CentreOnParent();
}

void BackupsDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Backups of Your Game");
    heading->SetFont(title_font());
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    // The label must not resize itself to its text, since load_backups() wraps the note and sets
    // the height itself.
    note_text =
        new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    column->Add(note_text, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    backups_list = add_labelled_list(
        this, column,
        "Backups:", {{"Saved", 170}, {"Bubbles", 130}, {"Diamonds", 100}, {"Rubies", 100}});

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    restore_button = new wxButton(this, wxID_ANY, "Restore");
    export_button = new wxButton(this, wxID_ANY, wxString::FromUTF8("Export…"));
    import_button = new wxButton(this, wxID_ANY, wxString::FromUTF8("Import…"));
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    for (auto* button : {restore_button, export_button, import_button, close_button}) {
        buttons->Add(button, 0, wxALL, 5);
    }
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    // Return on a backup restores it, as the button would.
    backups_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { on_restore(); });
    restore_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_restore(); });
    export_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_export(); });
    import_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_import(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    // Escape acts as a press of Close, so it runs on_close() too, door sound included.
    SetEscapeId(wxID_CLOSE);
}

void BackupsDialog::load_backups() {
    {
        // The inner block ends the busy cursor as soon as the listing has arrived.
        wxBusyCursor busy;
        listing = list_backups();
    }
    note_text->SetLabel(wxString::FromUTF8(listing.note));
    // The width of 1 leaves the real width to the sizer, which stretches the note; only the height
    // returned for the wrapped text is a true minimum.
    note_text->SetMinSize(wxSize(1, wrap_label(note_text, NOTE_WIDTH)));
    backups_list->DeleteAllItems();
    for (const auto& backup : listing.backups) {
        backups_list->AppendItem(backup_row(backup));
    }
    select_first_row(backups_list);
    // A new note may need more or fewer lines than the last, so the sizer must place the controls
    // below it again.
    Layout();
}

// The backup is copied out of the list before the question: the list is loaded again after a
// restore, and no row index outlives a box, under which the game's timers run.
void BackupsDialog::on_restore() {
    if (listing.backups.empty()) {
        show_warning(this, "There is no backup to restore yet.", "No Backups");
        return;
    }
    int row = backups_list->GetSelectedRow();
    // wxNOT_FOUND is -1 and is tested before the cast, which would turn it into a huge index. The
    // second test keeps the row inside the listing: with three backups, rows 0 to 2 pass and 3 is
    // refused.
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= listing.backups.size()) {
        show_warning(this, "Please select a backup to restore.", "No Backup Selected");
        return;
    }
    const Backup backup = listing.backups[static_cast<std::size_t>(row)];
    if (!confirm(restore_question(backup), "Restore Backup")) {
        return;
    }
    BackupOutcome outcome;
    {
        // The block closes before report(), so an error box does not open under a busy cursor.
        wxBusyCursor busy;
        outcome = restore_backup(backup);
    }
    report(outcome);
    // After a failure the list is not loaded again, so the player's selection stays where it was.
    if (outcome.done) {
        load_backups();
    }
}

void BackupsDialog::on_export() {
    wxFileDialog chooser(this, "Export Your Game", "",
                         "glimmerfen-save-" + local_date_text(now_seconds()) + ".json", FILE_TYPES,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    report(export_game(path_of(chooser.GetPath()), shown_name_of(chooser.GetPath())));
}

void BackupsDialog::on_import() {
    wxFileDialog chooser(this, "Import a Saved Game", "", "", FILE_TYPES,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    const std::string shown_name = shown_name_of(chooser.GetPath());
    ImportCheck check = check_import(path_of(chooser.GetPath()), shown_name);
    // A check without a record carries the reason in its refusal text. Past this point the record
    // is present, which the dereference in import_game() below relies on.
    if (!check.record) {
        show_warning(this, check.refusal, "Import Refused");
        return;
    }
    if (!confirm(check.question, "Import Saved Game")) {
        return;
    }
    BackupOutcome outcome;
    {
        wxBusyCursor busy;
        outcome = import_game(*check.record, shown_name);
    }
    report(outcome);
    if (outcome.done) {
        load_backups();
    }
}

// True for Yes alone: answering No or dismissing the box leaves the game as it is.
bool BackupsDialog::confirm(const std::string& question, const std::string& title) {
    return wxMessageBox(wxString::FromUTF8(question), wxString::FromUTF8(title),
                        wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void BackupsDialog::report(const BackupOutcome& outcome) {
    if (outcome.done) {
        speak_as_character(outcome.spoken, "narrator");
    } else {
        wxMessageBox(wxString::FromUTF8(outcome.failure), wxString::FromUTF8(outcome.failure_title),
                     wxOK | wxICON_ERROR, this);
    }
}

void BackupsDialog::on_close() {
    play_door_sound();
    finish(wxID_CLOSE);
}

// Ends the modal loop when there is one; the code is kept either way.
void BackupsDialog::finish(int code) {
    SetReturnCode(code);
    EndDialog(code);
}

}  // namespace glimmerfen
