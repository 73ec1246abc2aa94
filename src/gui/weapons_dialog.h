#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The weapons the player owns, with their levels, elements, damage and next price; one press of
// the upgrade button or of Return buys as many levels of the selected weapon as the diamonds pay
// for. The dialog stays open after an upgrade.
class WeaponsDialog : public wxDialog {
  public:
    explicit WeaponsDialog(wxWindow* parent);

    void refresh_weapons_list();
    void on_key_press(wxKeyEvent& event);
    void on_upgrade_weapon();
    void on_close();

    wxStaticText* diamonds_text = nullptr;
    wxDataViewListCtrl* weapons_list = nullptr;
    wxButton* upgrade_button = nullptr;
    wxButton* close_button = nullptr;
    // The catalogue key of each row, in row order.
    std::vector<std::string> weapon_keys;

  private:
    void build_layout();
};

}  // namespace glimmerfen
