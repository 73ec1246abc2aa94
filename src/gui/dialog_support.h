#pragma once

#include <wx/dataview.h>
#include <wx/font.h>
#include <wx/sizer.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace glimmerfen {

// The 14-point bold font of a dialog's title text.
wxFont title_font();

struct ListColumn {
    const char* title;
    int width;
};

// A report-style list as a native tree view, which screen readers can read on GTK, with a text
// label before it whose text, less a trailing colon, is also the list's name for screen
// readers. Single selection; it takes the remaining height of the column.
wxDataViewListCtrl* add_labelled_list(wxWindow* parent, wxSizer* column, const wxString& label,
                                      std::initializer_list<ListColumn> columns);

// Selects the first row, if any, and makes it the keyboard cursor.
void select_first_row(wxDataViewListCtrl* list);

// Refills a list and puts the selection back on the row it was on, so that a player who buys
// with the keyboard can buy again without finding the row anew.
void keep_selected_row(wxDataViewListCtrl* list, const std::function<void()>& refill);

// For a dialog's own Return key: when one of the dialog's buttons has the keyboard focus, presses
// it and returns true, so that Return on "Close" closes rather than doing the dialog's main
// action.
bool press_focused_button(wxWindow* dialog);

// Message boxes: refusals carry the warning icon, confirmations the information icon.
void show_warning(wxWindow* parent, const std::string& message, const std::string& title);
void show_information(wxWindow* parent, const std::string& message, const std::string& title);

}  // namespace glimmerfen
