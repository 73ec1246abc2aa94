/*
 * Shared pieces for building dialogs and working them from the keyboard. The selection helpers
 * move the highlighted row and the current item together, so that the arrow keys go on from the
 * row the player sees selected. Message texts arrive as UTF-8 and are converted here.
 */
#include "gui/dialog_support.h"
#include "gui/accessible_name.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

namespace glimmerfen {

wxFont title_font() {
    return wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

wxDataViewListCtrl* add_labelled_list(wxWindow* parent, wxSizer* column, const wxString& label,
                                      std::initializer_list<ListColumn> columns) {
    column->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* list = new wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxDV_SINGLE | wxDV_ROW_LINES);
    for (const auto& each : columns) {
        list->AppendTextColumn(each.title, wxDATAVIEW_CELL_INERT, each.width);
    }
    // GTK links the label to the pane around the list, which screen readers skip: the list
    // itself carries the name, without the label's colon.
    wxString name = label;
    // EndsWith() stores the text before the colon in its second argument only when the colon is
    // there, so a label without one is used whole.
    name.EndsWith(":", &name);
    set_accessible_name(list, name);
    column->Add(list, 1, wxALL | wxEXPAND, 10);
    return list;
}

void select_first_row(wxDataViewListCtrl* list) {
    if (list->GetItemCount() > 0) {
        list->SelectRow(0);
        list->SetCurrentItem(list->RowToItem(0));
    }
}

void keep_selected_row(wxDataViewListCtrl* list, const std::function<void()>& refill) {
    int row = list->GetSelectedRow();
    refill();
    // The row is remembered by position, not by content: row 2 is selected again whatever it now
    // holds, but old row 4 is left alone if only four rows remain.
    if (row != wxNOT_FOUND && row < list->GetItemCount()) {
        list->SelectRow(static_cast<unsigned>(row));
        list->SetCurrentItem(list->RowToItem(row));
    }
}

bool press_focused_button(wxWindow* dialog) {
    auto* button = dynamic_cast<wxButton*>(wxWindow::FindFocus());
    if (!button || wxGetTopLevelParent(button) != dialog || !button->IsEnabled()) {
        return false;
    }
    // The press is handled before this function returns, so the button's handler, which may end
    // the dialog, has already run when the caller sees true.
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    return true;
}

void show_warning(wxWindow* parent, const std::string& message, const std::string& title) {
    wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(title), wxOK | wxICON_WARNING,
                 parent);
}

void show_information(wxWindow* parent, const std::string& message, const std::string& title) {
    wxMessageBox(wxString::FromUTF8(message), wxString::FromUTF8(title), wxOK | wxICON_INFORMATION,
                 parent);
}

}  // namespace glimmerfen
