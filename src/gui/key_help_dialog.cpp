/*
 * Fills a one-column list with the given lines, one row each in their order, and ends the modal
 * loop from the Close button. Everything is built in the constructor, and the rows do not change
 * afterwards.
 */
#include "gui/key_help_dialog.h"

#include <wx/sizer.h>

#include "gui/dialog_support.h"

namespace glimmerfen {

KeyHelpDialog::KeyHelpDialog(wxWindow* parent, const std::vector<std::string>& lines)
    : wxDialog(parent, wxID_ANY, "Keyboard Help", wxDefaultPosition, wxSize(560, 520)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    keys_list =
        add_labelled_list(this, column, "Keys of the main window:", {{"Key and action", 500}});
    for (const auto& line : lines) {
        wxVector<wxVariant> row;
        row.push_back(wxString::FromUTF8(line));
        keys_list->AppendItem(row);
    }
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);

    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    // Escape acts as a press of the Close button, so both return wxID_CLOSE.
    SetEscapeId(wxID_CLOSE);
    select_first_row(keys_list);
    keys_list->SetFocus();
    CentreOnParent();
}

}  // namespace glimmerfen
