#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

struct DiamondPurchase;

// Boosts, pet eggs, palace guards and weapons for diamonds, one button per good, built from the
// record as it is when the shop opens. A purchase closes the shop; the player opens it again to
// buy more.
class DiamondShopDialog : public wxDialog {
  public:
    explicit DiamondShopDialog(wxWindow* parent);

    void buy_boost(const std::string& name);
    void buy_pet_egg(const std::string& rarity);
    void buy_weapon(const std::string& weapon_key);
    void buy_guard(const std::string& guard_class);
    void on_close();

    wxStaticText* title_text = nullptr;
    std::vector<wxButton*> boost_buttons;
    std::vector<wxButton*> egg_buttons;
    std::vector<wxButton*> guard_buttons;
    std::vector<wxButton*> weapon_buttons;
    wxButton* close_button = nullptr;

  private:
    void add_goods(wxWindow* area, wxSizer* rows);
    wxButton* add_button(wxWindow* area, wxSizer* rows, const std::string& label, bool enabled);
    void focus_first_good();
    void settle(const DiamondPurchase& purchase);
};

}  // namespace glimmerfen
