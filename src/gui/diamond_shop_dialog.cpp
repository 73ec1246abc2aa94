/*
 * Sells goods for diamonds, one button each, and closes after a single successful purchase. The
 * constructor greets the player, builds the buttons from the saved state and focuses the first one
 * that can be pressed. A click goes through a method of the dialog to the shop function of the
 * same name, and settle() turns the result into a message and, on success, the end of the modal
 * loop. Labels and enabled states are worked out at opening, while the purchase itself is decided
 * at the click.
 */
#include "gui/diamond_shop_dialog.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "gui/dialog_support.h"
#include "rules/combat/weapon_catalogue.h"
#include "rules/palace/guard_classes.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/shops/diamond_shop.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

// The scrolled area around the goods is layout only: Tab goes through its buttons, never stops
// on the area itself, which a screen reader would announce as a nameless panel.
class GoodsArea : public wxScrolledWindow {
  public:
    explicit GoodsArea(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
        m_container.DisableSelfFocus();
    }
};

void add_section(wxWindow* area, wxSizer* rows, const char* heading) {
    auto* text = new wxStaticText(area, wxID_ANY, heading);
    text->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    rows->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
}

// Only the presence of the key counts, not the value stored under it; a state without a weapons
// map owns nothing.
bool owns_weapon(std::string_view key) {
    const Json* weapons = find_map(game_state, "weapons");
    return weapons && weapons->contains(key);
}

// A class that is not found counts as costing 0, which spares the caller a null check.
std::int64_t guard_cost(std::string_view guard_class) {
    const GuardClass* hired = find_guard_class(guard_class);
    return hired ? hired->diamondCost : 0;
}

}  // namespace

DiamondShopDialog::DiamondShopDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Diamond Shop", wxDefaultPosition, wxSize(600, 500)) {
    std::int64_t diamonds = get_int("diamonds", 0);
    play_door_sound();
    speak_as_character(
        "Welcome to the Diamond Shop! You have " + std::to_string(diamonds) + " diamonds.",
        "narrator");

    auto* column = new wxBoxSizer(wxVERTICAL);
    title_text = new wxStaticText(this, wxID_ANY,
                                  "Diamond Shop (Diamonds: " + std::to_string(diamonds) + ")");
    title_text->SetFont(title_font());
    column->Add(title_text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    // Up to seventeen goods are taller than the window: they scroll, and a button reached with
    // Tab is scrolled into view.
    auto* area = new GoodsArea(this);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    add_goods(area, rows);
    area->SetSizer(rows);
    // A horizontal rate of 0 turns sideways scrolling off; vertically the area moves in steps of
    // ten pixels.
    area->SetScrollRate(0, 10);
    // The area takes all the remaining height, so Close stays visible below it however many goods
    // there are.
    column->Add(area, 1, wxALL | wxEXPAND, 5);

    close_button = new wxButton(this, wxID_CLOSE, "Close");
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizer(column);
    SetEscapeId(wxID_CLOSE);

    // This must come after the goods and Close are created: it searches the button lists that
    // add_goods() fills and falls back on Close.
    focus_first_good();
    CentreOnParent();
}

void DiamondShopDialog::add_goods(wxWindow* area, wxSizer* rows) {
    std::int64_t diamonds = get_int("diamonds", 0);
    add_section(area, rows, "Boosts:");
    for (const BoostOffer& offer : boost_offers()) {
        // Boosts can be pressed at any balance. The balance goes into the label instead, and a
        // refusal is shown by settle().
        auto* button = add_button(area, rows, boost_button_label(offer, diamonds), true);
        // The handler runs long after this loop has ended, so it captures the name itself and not
        // a reference to the offer.
        button->Bind(wxEVT_BUTTON, [this, name = offer.name](wxCommandEvent&) { buy_boost(name); });
        boost_buttons.push_back(button);
    }

    add_section(area, rows, "Pet Eggs:");
    for (std::string_view rarity : EGG_RARITIES) {
        // An egg button depends on whether the rarity has any candidates left to hatch, not on the
        // balance.
        auto* button =
            add_button(area, rows, egg_button_label(rarity), !egg_candidates(rarity).empty());
        button->Bind(wxEVT_BUTTON, [this, rarity = std::string(rarity)](wxCommandEvent&) {
            buy_pet_egg(rarity);
        });
        egg_buttons.push_back(button);
    }

    add_section(area, rows, "Palace Guards:");
    for (std::string_view guard_class : GUARDS_FOR_SALE) {
        // The exact price is enough: with a cost of 50, a balance of 50 enables the button and 49
        // does not.
        auto* button = add_button(area, rows, guard_button_label(guard_class),
                                  diamonds >= guard_cost(guard_class));
        button->Bind(wxEVT_BUTTON,
                     [this, key = std::string(guard_class)](wxCommandEvent&) { buy_guard(key); });
        guard_buttons.push_back(button);
    }

    add_section(area, rows, "Weapons:");
    for (const WeaponInfo& weapon : WEAPONS) {
        // The bubble gun is never offered, and owned weapons get no button at all rather than a
        // disabled one. The heading above stays even when nothing follows it.
        if (weapon.key == "bubble_gun" || owns_weapon(weapon.key)) {
            continue;
        }
        auto* button =
            add_button(area, rows, weapon_button_label(weapon.key), diamonds >= weapon.base_cost);
        button->Bind(wxEVT_BUTTON,
                     [this, key = std::string(weapon.key)](wxCommandEvent&) { buy_weapon(key); });
        weapon_buttons.push_back(button);
    }
}

wxButton* DiamondShopDialog::add_button(wxWindow* area, wxSizer* rows, const std::string& label,
                                        bool enabled) {
    auto* button = new wxButton(area, wxID_ANY, wxString::FromUTF8(label));
    button->Enable(enabled);
    rows->Add(button, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 4);
    return button;
}

// Boost buttons are never disabled, but a saved boost table may offer none.
void DiamondShopDialog::focus_first_good() {
    // The lists are searched in the order they stand on screen, so the focus lands on the topmost
    // button that is enabled.
    for (const auto* buttons : {&boost_buttons, &egg_buttons, &guard_buttons, &weapon_buttons}) {
        for (wxButton* button : *buttons) {
            if (button->IsEnabled()) {
                button->SetFocus();
                return;
            }
        }
    }
    close_button->SetFocus();
}

// The diamonds are read at the click: quests and chests keep paying them while the shop is open.
void DiamondShopDialog::buy_boost(const std::string& name) {
    // The namespace is needed here: inside the class the bare name would mean this method, not the
    // shop's function. The same holds for the three methods below.
    settle(glimmerfen::buy_boost(name));
}

void DiamondShopDialog::buy_pet_egg(const std::string& rarity) {
    settle(glimmerfen::buy_pet_egg(rarity));
}

void DiamondShopDialog::buy_weapon(const std::string& weapon_key) {
    settle(glimmerfen::buy_weapon(weapon_key));
}

void DiamondShopDialog::buy_guard(const std::string& guard_class) {
    settle(glimmerfen::buy_guard(guard_class));
}

// A refusal leaves the shop open for another choice, and one without a message does so silently. A
// success shows its message first, if it has one, and then closes the shop.
void DiamondShopDialog::settle(const DiamondPurchase& purchase) {
    if (!purchase.success) {
        if (!purchase.message.empty()) {
            show_warning(this, purchase.message, purchase.title);
        }
        return;
    }
    if (!purchase.message.empty()) {
        show_information(this, purchase.message, purchase.title);
    }
    EndModal(wxID_OK);
}

void DiamondShopDialog::on_close() {
    play_door_sound();
    // EndModal() needs a running modal loop, so the shop has to be opened with ShowModal().
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
