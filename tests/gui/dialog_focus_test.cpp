// Each dialog opens with the keyboard on the control a player uses first, so that the first key
// works and a screen reader announces where the player is. (Dialogs with tests of their own
// check this there.)
#include <functional>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/login_dialog.h"
#include "gui/pets_dialog.h"
#include "gui/register_dialog.h"
#include "gui/send_gift_dialog.h"
#include "gui/verification_dialog.h"
#include "online/cognito_auth.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using DialogFocusTest = test::GuiTest;

struct FocusCase {
    const char* what;
    // Makes the dialog and names the control that should hold the keyboard.
    std::function<std::pair<wxDialog*, wxWindow*>()> open;
};

TEST_F(DialogFocusTest, EachDialogOpensOnItsFirstUsefulControl) {
    initialize_game_state();
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    CognitoAuth auth;  // no service: none of these dialogs calls it before a button is pressed
    LoginConnection connection(auth);
    const FocusCase cases[] = {
        {"login form",
         [&] {
             auto* d = new LoginDialog(nullptr, connection);
             return std::pair<wxDialog*, wxWindow*>{d, d->email_field};
         }},
        {"login after registering",
         [&] {
             auto* d = new LoginDialog(nullptr, connection, "ann@example.org");
             return std::pair<wxDialog*, wxWindow*>{d, d->password_field};
         }},
        {"register",
         [&] {
             auto* d = new RegisterDialog(nullptr, connection);
             return std::pair<wxDialog*, wxWindow*>{d, d->email_field};
         }},
        {"verify",
         [&] {
             auto* d = new VerificationDialog(nullptr, connection, "ann@example.org");
             return std::pair<wxDialog*, wxWindow*>{d, d->code_field};
         }},
        {"send gift",
         [] {
             auto* d = new SendGiftDialog(nullptr, "bob@example.org", "bob");
             return std::pair<wxDialog*, wxWindow*>{d, d->type_choice};
         }},
        {"pets",
         [] {
             auto* d = new PetsDialog(nullptr);
             return std::pair<wxDialog*, wxWindow*>{d, d->upgrade_buttons.at(0)};
         }},
    };
    for (const auto& each : cases) {
        auto [dialog, expected] = each.open();
        dialog->Show();
        pump_events(50);
        EXPECT_EQ(wxWindow::FindFocus(), expected) << each.what;
        dialog->Destroy();
        pump_events(0);
    }
}

}  // namespace
}  // namespace glimmerfen
