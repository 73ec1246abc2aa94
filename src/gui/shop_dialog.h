#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <optional>
#include <string>

namespace glimmerfen {

struct ShopOutcome;

// The bubble shop: the upgrades of `upgrades` in a list, bought one at a time or as many as
// the balance pays for. Return buys the most, unless a button has the focus: then it presses
// that button.
class ShopDialog : public wxDialog {
  public:
    explicit ShopDialog(wxWindow* parent);

    void refresh_list();
    void on_key_press(wxKeyEvent& event);
    void on_buy_max();
    void on_buy_one();
    void on_close();

    wxStaticText* title_text = nullptr;
    wxDataViewListCtrl* upgrade_list = nullptr;
    wxButton* buy_max_button = nullptr;
    wxButton* buy_one_button = nullptr;
    wxButton* close_button = nullptr;

  private:
    void build_layout();
    // The upgrade named in the selected row's first column, or nullopt after telling the player.
    std::optional<std::string> selected_upgrade();
    void show_outcome(const ShopOutcome& outcome);
};

}  // namespace glimmerfen
