/*
 * Drives the shop dialog through its buttons and keys and checks what the player would see and
 * hear and what changes in game_state. The dialog is built as DiamondShop, whose ended_with tells
 * which id the shop closed with, 0 while it is still open. Prices, counts and enabled states are
 * fixed when the shop is built, so a test sets up game_state before opening it, while a click
 * reads the diamonds afresh. The sound, speech, saves and random members come from the base
 * fixture and are shared by all steps of one test, so tests that open several shops reset what
 * they compare.
 */
#include "gui/diamond_shop_dialog.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "rules/economy/pets.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using DiamondShop = test::Unlooped<DiamondShopDialog>;
using Texts = std::vector<std::string>;

class DiamondShopDialogTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        initialize_game_state();
    }
    // The balance has to be in place before the constructor runs, because the labels and enabled
    // states are made from it. The recorders are cleared afterwards, since opening already plays
    // the door and speaks the welcome; what they hold later comes from the test's own click or
    // key.
    DiamondShop* open_shop(std::int64_t diamonds) {
        game_state["diamonds"] = diamonds;
        auto* shop = new DiamondShop(nullptr);
        sound->calls.clear();
        speech->lines.clear();
        return shop;
    }
    // Goes through UTF-8 because the labels carry a 💎, which has to match the literals of the
    // tests byte for byte.
    static Texts labels(const std::vector<wxButton*>& buttons) {
        Texts texts;
        for (auto* button : buttons) {
            texts.push_back(button->GetLabel().utf8_string());
        }
        return texts;
    }
    static std::vector<bool> enabled(const std::vector<wxButton*>& buttons) {
        std::vector<bool> states;
        for (auto* button : buttons) {
            states.push_back(button->IsEnabled());
        }
        return states;
    }
};

TEST_F(DiamondShopDialogTest, OpensWithTheDoorAWelcomeAndOneButtonPerGood) {
    game_state["diamonds"] = 95;
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    // The flame thrower already owned is missing from the weapon buttons below: eight are offered
    // here, against nine when the shop opens on the initial weapons.
    game_state["weapons"] = {{"bubble_gun", {{"level", 3}}}, {"flame_thrower", {{"level", 1}}}};
    // Built directly, as open_shop would wipe the door sound and the welcome that are checked
    // next.
    auto* shop = new DiamondShop(nullptr);
    EXPECT_EQ(sound->calls, Texts{"door"});
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Welcome to the Diamond Shop! You have 95 diamonds.", "narrator"}}));
    EXPECT_EQ(shop->GetTitle(), "Diamond Shop");
    EXPECT_EQ(shop->GetSize(), wxSize(600, 500));
    EXPECT_EQ(shop->title_text->GetLabel(), "Diamond Shop (Diamonds: 95)");
    EXPECT_EQ(shop->title_text->GetFont().GetPointSize(), 14);
    EXPECT_EQ(shop->title_text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

    // The count is the balance divided by the price, rounded down: 95 / 5 = 19, 95 / 15 = 6 with 5
    // left over, 95 / 30 = 3 with 5 left over.
    EXPECT_EQ(labels(shop->boost_buttons),
              (Texts{"Speed Boost - 5💎 each (2.0x for 10min) - can buy 19",
                     "Super Speed - 15💎 each (3.0x for 15min) - can buy 6",
                     "Mega Boost - 30💎 each (5.0x for 30min) - can buy 3"}));
    EXPECT_EQ(labels(shop->egg_buttons),
              (Texts{"Common Egg - 25💎 (6 available)", "Legendary Egg - 100💎 (7 available)"}));
    // The legendary egg costs 100 and the player has 95, yet its button stays enabled; an egg is
    // disabled when no pet is left to hatch from it.
    EXPECT_EQ(enabled(shop->egg_buttons), (std::vector<bool>{true, true}))
        << "an egg is not disabled for lack of diamonds";
    EXPECT_EQ(labels(shop->guard_buttons),
              (Texts{"Archer Guard - 30💎", "Warrior Guard - 40💎", "Mage Guard - 35💎"}));
    EXPECT_EQ(enabled(shop->guard_buttons), (std::vector<bool>{true, true, true}));
    // Each of these costs more than the 95 diamonds at hand, so a weapon is listed whether or not
    // it can be paid for.
    EXPECT_EQ(labels(shop->weapon_buttons),
              (Texts{"Slime Cannon - 100💎 (poison, 12 base damage)",
                     "Ice Blaster - 200💎 (ice, 16 base damage)",
                     "Lightning Rod - 250💎 (lightning, 18 base damage)",
                     "Shadow Blade - 300💎 (shadow, 20 base damage)",
                     "Wind Bow - 350💎 (wind, 22 base damage)",
                     "Light Staff - 400💎 (light, 24 base damage)",
                     "Rock Launcher - 450💎 (earth, 26 base damage)",
                     "Cosmic Ray - 500💎 (cosmic, 28 base damage)"}));
    EXPECT_EQ(shop->close_button->GetId(), wxID_CLOSE);
    EXPECT_EQ(shop->close_button->GetLabel(), "Close");

    // The focus settles only once the dialog is shown and its events have run, so both steps must
    // come before the focus checks.
    shop->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), shop->boost_buttons.at(0));
    // The accessible name has to carry the whole label, so that a screen reader gives the price
    // and the count along with the name.
    EXPECT_EQ(test::focused_accessible_name(shop),
              "Speed Boost - 5💎 each (2.0x for 10min) - can buy 19");
}

// The labels of the controls Tab stops on in a shown dialog, as GTK moves the focus; anything
// else it stops on shows as its GTK type.
Texts tab_stops(DiamondShopDialog* shop, int presses) {
    // GTK reports the focus as one of its own widgets, so the buttons are looked up by their
    // native handle.
    std::map<GtkWidget*, std::string> labels;
    for (const auto* buttons :
         {&shop->boost_buttons, &shop->egg_buttons, &shop->guard_buttons, &shop->weapon_buttons}) {
        for (wxButton* button : *buttons) {
            labels[GTK_WIDGET(button->GetHandle())] = button->GetLabel().utf8_string();
        }
    }
    labels[GTK_WIDGET(shop->close_button->GetHandle())] = "Close";
    GtkWidget* window = GTK_WIDGET(shop->GetHandle());
    Texts stops;
    for (int i = 0; i < presses; ++i) {
        // Asking the window itself to move its focus takes the same path as Tab but needs no real
        // key press, nor a window manager that hands the keyboard to this window.
        g_signal_emit_by_name(window, "move-focus", GTK_DIR_TAB_FORWARD);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        auto known = labels.find(focus);
        // A stop outside the map is recorded rather than skipped, so an unexpected control in the
        // Tab order makes the comparison fail. A null focus is written as "nothing".
        stops.push_back(known != labels.end() ? known->second
                        : focus               ? G_OBJECT_TYPE_NAME(focus)
                                              : "nothing");
    }
    return stops;
}

TEST_F(DiamondShopDialogTest, WithoutDiamondsOnlyBoostsAndEggsTakeTheKeyboard) {
    // Owning each common pet leaves the common egg with 0 candidates, which is what disables it
    // below; the legendary egg keeps its 7.
    for (const auto& pet : base_pet_stats()) {
        if (pet.rarity == "common") {
            game_state["pets"][std::string(pet.name)] = {{"level", 1}};
        }
    }
    // 4 is one less than the cheapest good, the Speed Boost at 5, so nothing in the shop can be
    // paid for.
    auto* shop = open_shop(4);
    EXPECT_EQ(labels(shop->boost_buttons),
              (Texts{"Speed Boost - 5💎 (2.0x for 10min) - can't afford",
                     "Super Speed - 15💎 (3.0x for 15min) - can't afford",
                     "Mega Boost - 30💎 (5.0x for 30min) - can't afford"}));
    // Boosts stay enabled when they cannot be afforded, so Tab still reaches them and their label
    // can say why; guards and weapons are disabled instead.
    EXPECT_EQ(enabled(shop->boost_buttons), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(labels(shop->egg_buttons),
              (Texts{"Common Egg - 25💎 (0 available)", "Legendary Egg - 100💎 (7 available)"}));
    EXPECT_EQ(enabled(shop->egg_buttons), (std::vector<bool>{false, true}));
    EXPECT_EQ(enabled(shop->guard_buttons), (std::vector<bool>(3, false)));
    EXPECT_EQ(shop->weapon_buttons.size(), 9u);
    EXPECT_EQ(enabled(shop->weapon_buttons), (std::vector<bool>(9, false)));

    shop->Show();
    pump_events(50);
    // The focus starts on Speed Boost, so the first press lands on Super Speed. Disabled buttons
    // are passed over: the common egg, the three guards and the nine weapons. The fifth press
    // wraps round to Speed Boost, which shows that no other stop lies between.
    EXPECT_EQ(tab_stops(shop, 5), (Texts{"Super Speed - 15💎 (3.0x for 15min) - can't afford",
                                         "Mega Boost - 30💎 (5.0x for 30min) - can't afford",
                                         "Legendary Egg - 100💎 (7 available)", "Close",
                                         "Speed Boost - 5💎 (2.0x for 10min) - can't afford"}));
}

TEST_F(DiamondShopDialogTest, ABoostIsSpokenWithoutABoxAndClosesTheShop) {
    auto* shop = open_shop(10);
    test::click(shop->boost_buttons.at(0));
    // One click buys as many boosts as the balance allows: 10 / 5 = 2, which leaves 0 diamonds.
    EXPECT_EQ(speech->texts(), Texts{"Purchased 2 Speed Boost boosts for 10 diamonds!"});
    EXPECT_EQ(game_state["diamonds"], 0);
    // Two boosts of 2.0x end at 3.0 and not at 4.0, so the second one does not multiply the first.
    EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), 3.0);
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(shop->ended_with, wxID_OK);
    EXPECT_TRUE(sound->calls.empty());
}

TEST_F(DiamondShopDialogTest, PurchasesAreConfirmedInABoxAndCloseTheShop) {
    struct Case {
        const char* what;
        // A function rather than a button, because each case opens a new shop and its buttons do
        // not exist before that.
        std::function<wxButton*(DiamondShopDialog*)> button;
        std::vector<double> draws;
        const char* message;
        const char* title;
        Texts spoken;
        Texts sounds;
    };
    const Case cases[] = {
        {"guards",
         [](auto* s) { return s->guard_buttons.at(0); },
         {},
         "Hired 3 Archer guards for 90 diamonds!",
         "Guards Hired!",
         {},
         {"cash"}},
        {"egg",
         [](auto* s) { return s->egg_buttons.at(0); },
         {2},
         "Hatched Stone Golem!",
         "Pet Hatched!",
         {"Hatched Stone Golem from common egg!"},
         {}},
        {"weapon",
         [](auto* s) { return s->weapon_buttons.at(0); },
         {},
         "Purchased Slime Cannon!",
         "Weapon Purchased!",
         {"Purchased Slime Cannon for 100 diamonds!"},
         {}},
    };
    for (const auto& c : cases) {
        // The save counter is not touched by open_shop, so without this reset the second case
        // would count the first one's save as well.
        saves->auto_saves = 0;
        // 100 is exactly the price of the Slime Cannon. With 95 the guards come to 95 / 30 = 3 for
        // 90 diamonds, and the egg at 25 is covered too. The std::string makes this a comparison
        // of text, not of pointers.
        auto* shop = open_shop(c.what == std::string("weapon") ? 100 : 95);
        // Set after the shop has opened, so that the draw is there for the click: the 2 of the egg
        // case hatches the Stone Golem.
        random->values.assign(c.draws.begin(), c.draws.end());
        wxTEST_DIALOG(test::click(c.button(shop)),
                      ExpectBox(c.message, c.title, wxICON_INFORMATION));
        EXPECT_EQ(speech->texts(), c.spoken) << c.what;
        EXPECT_EQ(sound->calls, c.sounds) << c.what;
        EXPECT_EQ(saves->auto_saves, 1) << c.what;
        EXPECT_EQ(shop->ended_with, wxID_OK) << c.what;
        shop->Destroy();
    }
}

TEST_F(DiamondShopDialogTest, RefusalsReadTheDiamondsAtTheClickAndKeepTheShopOpen) {
    // Opened with 100 so that the guard and the first weapon can be clicked at all; at 4 their
    // buttons would have been disabled from the start.
    auto* shop = open_shop(100);
    game_state["diamonds"] = 4;  // spent elsewhere while the shop was open
    wxTEST_DIALOG(test::click(shop->boost_buttons.at(0)),
                  ExpectBox("Need 5 diamonds, you have 4", "Insufficient Funds", wxICON_WARNING));
    EXPECT_EQ(speech->texts(), Texts{"Not enough diamonds!"});
    wxTEST_DIALOG(
        test::click(shop->guard_buttons.at(0)),
        ExpectBox("Need 30 diamonds per guard, you have 4", "Insufficient Funds", wxICON_WARNING));
    wxTEST_DIALOG(test::click(shop->egg_buttons.at(1)),
                  ExpectBox("Need 100 diamonds, you have 4", "Insufficient Funds", wxICON_WARNING));
    wxTEST_DIALOG(test::click(shop->weapon_buttons.at(0)),
                  ExpectBox("Need 100 diamonds, you have 4", "Insufficient Funds", wxICON_WARNING));
    EXPECT_EQ(shop->ended_with, 0);
    EXPECT_EQ(saves->auto_saves, 0);
    EXPECT_EQ(game_state["diamonds"], 4);

    // A pet hatched since the shop opened leaves the egg with no candidate.
    for (const auto& pet : base_pet_stats()) {
        game_state["pets"][std::string(pet.name)] = {{"level", 1}};
    }
    // Enough for the common egg at 25, so the refusal can only be about the missing pets.
    game_state["diamonds"] = 100;
    wxTEST_DIALOG(test::click(shop->egg_buttons.at(0)),
                  ExpectBox("No common pets available!", "No Pets", wxICON_WARNING));
    EXPECT_EQ(shop->ended_with, 0);
}

TEST_F(DiamondShopDialogTest, CloseAndEscapeShutTheDoor) {
    for (bool escape : {false, true}) {
        // The door heard on opening is cleared here, so the single "door" below is the one of
        // closing.
        auto* shop = open_shop(0);
        if (escape) {
            test::press_key(shop, WXK_ESCAPE);
        } else {
            test::click(shop->close_button);
        }
        EXPECT_EQ(sound->calls, Texts{"door"});
        EXPECT_EQ(shop->ended_with, wxID_CLOSE);
        shop->Destroy();
    }
}

TEST_F(DiamondShopDialogTest, TheMainWindowOpensItWithDAndRefreshesAfterwards) {
    auto* frame = test::new_frame();
    sound->calls.clear();
    speech->lines.clear();
    // Set once the frame exists and its tick is stopped, so the 12 reaches the status line only if
    // the key's handler refreshes it.
    game_state["diamonds"] = 12;  // a quest paid while the shop was open
    // The expected modal answers wxID_CLOSE in place of a player, without pressing Close. The one
    // "door" heard is therefore that of opening.
    wxTEST_DIALOG(test::press_key(frame, 'd'),
                  wxExpectDismissableModal<DiamondShopDialog>(wxID_CLOSE));
    EXPECT_EQ(sound->calls, Texts{"door"});
    EXPECT_EQ(speech->texts(), Texts{"Welcome to the Diamond Shop! You have 12 diamonds."});
    EXPECT_EQ(frame->status_text->GetLabel(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 12 | Rubies: 0");
}

}  // namespace
}  // namespace glimmerfen
