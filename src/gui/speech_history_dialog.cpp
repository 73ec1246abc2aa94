/*
 * Shows the recorded sentences in a list, with the full text of the selected one in a field below.
 * The list is filled once, on opening, so sentences spoken later do not appear until the dialog is
 * opened again. Selecting a row leads to show_selected_sentence, which copies the text from the
 * list itself.
 */
#include "gui/speech_history_dialog.h"

#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/accessible_name.h"
#include "gui/dialog_support.h"
#include "rules/seams/speech_history.h"

namespace glimmerfen {

namespace {

// The cast drops the fraction, so 59.9 shows as second 59. Only the time of day is given, without
// the date.
wxString local_time_text(double seconds_since_epoch) {
    return wxDateTime(static_cast<time_t>(seconds_since_epoch)).Format("%H:%M:%S");
}

}  // namespace

SpeechHistoryDialog::SpeechHistoryDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Speech History", wxDefaultPosition, wxSize(700, 500)) {
    build_layout();
    fill_list();
    sentences_list->SetFocus();
    CentreOnParent();
}

void SpeechHistoryDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    sentences_list = add_labelled_list(
        this, column, "Spoken sentences:", {{"Time", 80}, {"Character", 110}, {"Text", 450}});

    column->Add(new wxStaticText(this, wxID_ANY, "Selected sentence:"), 0, wxLEFT | wxRIGHT | wxTOP,
                10);
    // Wraps and scrolls, so a sentence too long for its column can be read whole.
    sentence_text = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 80),
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    set_accessible_name(sentence_text, "Selected sentence");
    column->Add(sentence_text, 0, wxALL | wxEXPAND, 10);

    close_button = new wxButton(this, wxID_CLOSE, "Close");
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    sentences_list->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED,
                         [this](wxDataViewEvent&) { show_selected_sentence(); });
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    SetEscapeId(wxID_CLOSE);
}

void SpeechHistoryDialog::fill_list() {
    for (const auto& sentence : speech_history().sentences()) {
        // Same order as the columns; show_selected_sentence relies on the text being column 2.
        wxVector<wxVariant> row;
        row.push_back(local_time_text(sentence.time_seconds));
        row.push_back(wxString::FromUTF8(sentence.character));
        row.push_back(wxString::FromUTF8(sentence.text));
        sentences_list->AppendItem(row);
    }
    int count = sentences_list->GetItemCount();
    // With no rows, count - 1 would be -1. The current item is set besides the selection because
    // the arrow keys start from it.
    if (count > 0) {
        wxDataViewItem newest = sentences_list->RowToItem(count - 1);
        sentences_list->SelectRow(count - 1);
        sentences_list->SetCurrentItem(newest);
        sentences_list->EnsureVisible(newest);
    }
    // Called directly, since selecting a row from code need not send the event and an empty list
    // selects nothing.
    show_selected_sentence();
}

void SpeechHistoryDialog::show_selected_sentence() {
    int row = sentences_list->GetSelectedRow();
    // Clears the field when no row is selected; ChangeValue sends no text event.
    sentence_text->ChangeValue(row == wxNOT_FOUND ? wxString()
                                                  : sentences_list->GetTextValue(row, 2));
}

}  // namespace glimmerfen
