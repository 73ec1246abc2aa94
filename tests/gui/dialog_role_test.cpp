// Screen readers read a dialog's texts when it opens only when the window reports the dialog
// role; the toolkit reports a plain frame.
#include <gtk/gtk.h>
#include <wx/msgdlg.h>

#include <functional>
#include <vector>

#include "frame_fixture.h"
#include "gui/dialog_role.h"
#include "gui/dungeon_dialog.h"
#include "gui/key_help_dialog.h"
#include "gui/login_dialog.h"
#include "gui/palace_dialog.h"
#include "gui/pets_dialog.h"
#include "online/cognito_auth.h"
#include "rules/dungeon.h"
#include "rules/game_state.h"
#include "rules/palace.h"

namespace glimmerfen {
namespace {

using DialogRoleTest = test::GuiTest;

TEST_F(DialogRoleTest, EveryDialogTheGameOpensIsADialogToScreenReaders) {
    initialize_game_state();
    initialize_dungeon();
    initialize_palace();
    CognitoAuth auth;  // no service: the login window calls none before a button is pressed
    const std::vector<std::function<wxDialog*()>> dialogs = {
        [] { return new PetsDialog(nullptr); },
        [] { return new DungeonDialog(nullptr); },
        [] { return new PalaceDialog(nullptr); },
        [] { return new KeyHelpDialog(nullptr, {"Space: start or stop popping bubbles"}); },
        [&] { return new LoginDialog(nullptr, auth); },
    };
    DialogRoleHook hook;  // handed each dialog here as ShowModal hands it the game's
    for (const auto& open : dialogs) {
        wxDialog* dialog = open();
        const std::string title = dialog->GetTitle().utf8_string();
        AtkObject* accessible = gtk_widget_get_accessible(dialog->GetHandle());
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_FRAME) << title << ": as wx makes it";
        EXPECT_EQ(hook.Enter(dialog), wxID_NONE) << "the dialog shows as usual";
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_DIALOG) << title;
        EXPECT_EQ(atk_object_get_name(accessible), title);
        dialog->Destroy();
    }
    // A message box is a native dialog, announced as an alert: it keeps its own role.
    wxMessageDialog box(nullptr, "You have 0 diamonds", "Diamond Shop");
    EXPECT_EQ(hook.Enter(&box), wxID_NONE);
}

}  // namespace
}  // namespace glimmerfen
