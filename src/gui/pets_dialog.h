#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace glimmerfen {

// The owned pets, each with its level and a button that levels it up for diamonds. A
// successful upgrade closes the dialog.
class PetsDialog : public wxDialog {
  public:
    explicit PetsDialog(wxWindow* parent);

    void on_upgrade_pet(const std::string& pet);
    void on_close();

    // One entry per owned pet, in the order the pets were acquired.
    std::vector<wxStaticText*> pet_texts;
    std::vector<wxButton*> upgrade_buttons;
    wxStaticText* empty_text = nullptr;
    wxButton* close_button = nullptr;

  private:
    void add_pet_rows(wxWindow* area, wxSizer* rows);
};

}  // namespace glimmerfen
