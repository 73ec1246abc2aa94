#pragma once

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/msgdlg.h>

#include <string>
#include <vector>

#include "gui_testing.h"

namespace glimmerfen::test {

// Expects one message box with exactly this text, title and icon, and answers it with OK.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
  public:
    ExpectBox(std::string message, std::string title, long icon)
        : message_(std::move(message)), title_(std::move(title)), icon_(icon) {}

  protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, icon_) << "icon of " << title_;
        return wxID_OK;
    }

  private:
    std::string message_;
    std::string title_;
    long icon_;
};

// A dialog driven by a test without a modal loop: ending it records the code instead.
template <class Dialog>
class Unlooped : public Dialog {
  public:
    using Dialog::Dialog;
    void EndModal(int code) override { ended_with = code; }
    int ended_with = 0;
};

inline void click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

inline void press_key(wxWindow* window, int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    window->GetEventHandler()->ProcessEvent(event);
}

// What a screen reader announces for the control holding the keyboard in a shown window: the
// name on the ATK object of the widget GTK itself has focused.
inline std::string focused_accessible_name(wxWindow* window) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
    const char* name = focus ? atk_object_get_name(gtk_widget_get_accessible(focus)) : nullptr;
    return name ? name : "";
}

struct ColumnSeen {
    std::string title;
    int width;
};

// Checks titles and widths once the list is on screen. GTK hands the room left over to the
// last column, so that one is only checked to be at least as wide as asked.
inline void expect_columns(wxDataViewListCtrl* list, const std::vector<ColumnSeen>& expected) {
    ASSERT_EQ(list->GetColumnCount(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        auto* column = list->GetColumn(i);
        EXPECT_EQ(column->GetTitle().utf8_string(), expected[i].title);
        if (i + 1 < expected.size()) {
            EXPECT_EQ(column->GetWidth(), expected[i].width) << expected[i].title;
        } else {
            EXPECT_GE(column->GetWidth(), expected[i].width) << expected[i].title;
        }
    }
}

inline std::vector<std::string> list_row(wxDataViewListCtrl* list, unsigned row) {
    std::vector<std::string> cells;
    for (unsigned col = 0; col < list->GetColumnCount(); ++col) {
        cells.push_back(list->GetTextValue(row, col).utf8_string());
    }
    return cells;
}

// The text of the static label placed just before a window among its parent's children.
inline std::string label_before(wxWindow* window) {
    const auto& siblings = window->GetParent()->GetChildren();
    wxWindow* previous = nullptr;
    for (wxWindow* sibling : siblings) {
        if (sibling == window) {
            break;
        }
        previous = sibling;
    }
    return previous ? previous->GetLabel().utf8_string() : "";
}

}  // namespace glimmerfen::test
