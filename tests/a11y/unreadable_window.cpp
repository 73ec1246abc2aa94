// A window with what a screen reader cannot read, for the accessibility walk to find: a list the
// toolkit draws itself (a report-view wxListCtrl on GTK), a field without a name, and a readable
// list with a row of empty text. The walk must fail on each, so that its passing means something.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui/dialog_support.h"

namespace {

void append_row(wxDataViewListCtrl* list, const wxString& first, const wxString& second) {
    wxVector<wxVariant> row;
    row.push_back(first);
    row.push_back(second);
    list->AppendItem(row);
}

}  // namespace

class UnreadableWindowApp : public wxApp {
    bool OnInit() override {
        auto* dialog = new wxDialog(nullptr, wxID_ANY, "Unreadable Window");
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* drawn =
            new wxListCtrl(dialog, wxID_ANY, wxDefaultPosition, wxSize(300, 80), wxLC_REPORT);
        drawn->InsertColumn(0, "Name");
        drawn->InsertItem(0, "drawn row");
        column->Add(drawn, 0, wxEXPAND);
        column->Add(new wxTextCtrl(dialog, wxID_ANY, "unnamed field"), 0, wxEXPAND);
        auto* readable = glimmerfen::add_labelled_list(dialog, column,
                                                       "Readable:", {{"Item", 100}, {"Note", 100}});
        append_row(readable, "first", "read");
        append_row(readable, "", "");
        column->Add(new wxButton(dialog, wxID_CLOSE, "Close"));
        dialog->SetSizerAndFit(column);
        dialog->Show();
        drawn->SetFocus();
        return true;
    }
};

wxIMPLEMENT_APP(UnreadableWindowApp);
