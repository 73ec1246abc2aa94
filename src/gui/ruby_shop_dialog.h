#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The ruby shop: levels of the bubble booster, treasure finder and quest enhancer, as many as
// the rubies pay for in one press of the buy button or of Return. The dialog stays open after a
// purchase.
class RubyShopDialog : public wxDialog {
  public:
    explicit RubyShopDialog(wxWindow* parent);

    void refresh_items_list();
    void on_key_press(wxKeyEvent& event);
    void on_buy_selected();
    void buy_item(const std::string& item_key);
    void on_close();

    wxStaticText* rubies_text = nullptr;
    wxDataViewListCtrl* items_list = nullptr;
    wxButton* buy_button = nullptr;
    wxButton* close_button = nullptr;
    // The catalogue key of each row, in row order.
    std::vector<std::string> item_keys;

  private:
    void build_layout();
};

}  // namespace glimmerfen
