/*
 * Lists the owned pets in a scrolled area between a fixed title and a fixed Close button, each
 * with its level and a button priced by pet_upgrade_cost for that level. The constructor lets
 * add_pet_rows fill the area before it chooses the focus, since an empty upgrade_buttons is how it
 * knows there is nothing to upgrade. A successful upgrade ends the dialog, so the labels are not
 * rebuilt; a refused one shows a warning and leaves it open.
 */
#include "gui/pets_dialog.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/shops/pet_upgrade.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

// The scrolled area around the pets is layout only: Tab goes through its buttons, never stops
// on the area itself, which a screen reader would announce as a nameless panel.
class PetArea : public wxScrolledWindow {
  public:
    explicit PetArea(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
        m_container.DisableSelfFocus();
    }
};

}  // namespace

PetsDialog::PetsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Pets", wxDefaultPosition, wxSize(700, 600)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "Your Pets");
    title->SetFont(title_font());
    column->Add(title, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    // Fourteen pets with their buttons are taller than the window: they scroll, and a button
    // reached with Tab is scrolled into view.
    auto* area = new PetArea(this);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    add_pet_rows(area, rows);
    area->SetSizer(rows);
    // A horizontal rate of 0 turns sideways scrolling off; vertically the area moves in steps of
    // 10 pixels.
    area->SetScrollRate(0, 10);
    // The proportion of 1 gives the area all the spare height. The title and the Close button have
    // 0, so they keep their own height and stay in view.
    column->Add(area, 1, wxALL | wxEXPAND, 5);

    close_button = new wxButton(this, wxID_CLOSE, "Close");
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizer(column);
    SetEscapeId(wxID_CLOSE);

    if (upgrade_buttons.empty()) {
        close_button->SetFocus();
    } else {
        upgrade_buttons.front()->SetFocus();
    }
    CentreOnParent();
}

void PetsDialog::add_pet_rows(wxWindow* area, wxSizer* rows) {
    const Json* pets = find_map(game_state, "pets");
    // A missing pets record and an empty one are treated alike. Returning here leaves pet_texts
    // and upgrade_buttons empty.
    if (!pets || pets->empty()) {
        empty_text =
            new wxStaticText(area, wxID_ANY, "No pets yet. Visit the Diamond Shop to get some!");
        rows->Add(empty_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        return;
    }
    for (const auto& [name, pet] : pets->items()) {
        // A pet without a stored level counts as level 1: one named "Rex" would read "Rex - Level
        // 1" and carry the level 1 price.
        std::int64_t level = read_int(pet, "level", 1);
        // The text and the button are children of the area, not of the dialog, so that they scroll
        // with it.
        auto* text = new wxStaticText(
            area, wxID_ANY, wxString::FromUTF8(name + " - Level " + std::to_string(level)));
        auto* button = new wxButton(
            area, wxID_ANY,
            wxString::FromUTF8("Upgrade " + name + " (" + std::to_string(pet_upgrade_cost(level)) +
                               " diamonds)"));
        // The name is copied into the handler, which runs long after this loop and its references
        // have ended.
        button->Bind(wxEVT_BUTTON,
                     [this, pet_name = name](wxCommandEvent&) { on_upgrade_pet(pet_name); });
        rows->Add(text, 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 8);
        rows->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 4);
        pet_texts.push_back(text);
        upgrade_buttons.push_back(button);
    }
}

void PetsDialog::on_upgrade_pet(const std::string& pet) {
    // Only the name is handed over; the level and price shown on the button are not passed along.
    PetUpgradeResult result = upgrade_pet(pet);
    if (!result.success) {
        show_warning(this, result.message, "Upgrade Failed");
        return;
    }
    // Comes before the message box, which holds this method up until the player dismisses it.
    speak_as_character(result.message, "narrator");
    show_information(this, result.message, "Upgrade Successful");
    EndModal(wxID_OK);
}

void PetsDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
