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
#include "rules/dungeon/dungeon.h"
#include "rules/palace/palace.h"
#include "rules/state/game_state.h"

namespace glimmerfen {
namespace {

using DialogRoleTest = test::GuiTest;

struct DialogCase {
    std::function<wxDialog*()> open;
    // What the screen reader reads after the title: the texts that tell the player something,
    // not the labels of fields ("Email:").
    const char* described;
};

TEST_F(DialogRoleTest, EveryDialogTheGameOpensIsADialogDescribedByItsTexts) {
    initialize_game_state();
    initialize_dungeon();
    initialize_palace();
    CognitoAuth auth;  // no service: the login window calls none before a button is pressed
    LoginConnection connection(auth);
    const DialogCase cases[] = {
        {[] { return new PetsDialog(nullptr); },
         "Your Pets. No pets yet. Visit the Diamond Shop to get some!"},
        {[] { return new DungeonDialog(nullptr); }, "The Dungeon. You are outside the dungeon."},
        {[] { return new PalaceDialog(nullptr); },
         "The Palace. You are outside the palace. Palace Guards: 0."},
        {[] { return new KeyHelpDialog(nullptr, {"Space: start or stop popping bubbles"}); }, ""},
        {[&] { return new LoginDialog(nullptr, connection); }, "Welcome to Glimmerfen!"},
    };
    DialogRoleHook hook;  // handed each dialog here as ShowModal hands it the game's
    for (const auto& each : cases) {
        wxDialog* dialog = each.open();
        const std::string title = dialog->GetTitle().utf8_string();
        AtkObject* accessible = gtk_widget_get_accessible(dialog->GetHandle());
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_FRAME) << title << ": as wx makes it";
        EXPECT_EQ(hook.Enter(dialog), wxID_NONE) << "the dialog shows as usual";
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_DIALOG) << title;
        EXPECT_EQ(atk_object_get_name(accessible), title);
        const char* description = atk_object_get_description(accessible);
        EXPECT_EQ(std::string(description ? description : ""), each.described) << title;
        dialog->Destroy();
    }
    // A message box is a native dialog, announced as an alert: it keeps its own role.
    wxMessageDialog box(nullptr, "You have 0 diamonds", "Diamond Shop");
    EXPECT_EQ(hook.Enter(&box), wxID_NONE);
}

// Orca reads a dialog's description only when no text of it counts as an "unrelated label";
// a told text that labelled the button after it would also name that button wrongly.
TEST_F(DialogRoleTest, ATextThatTellsThePlayerDescribesTheDialogAndLabelsNoButton) {
    initialize_game_state();
    initialize_dungeon();
    auto* dialog = new DungeonDialog(nullptr);
    DialogRoleHook hook;
    hook.Enter(dialog);
    GtkWidget* told = dialog->status_text->GetHandle();
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(told)), nullptr);
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(told));
    AtkRelation* describes =
        atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIPTION_FOR);
    ASSERT_NE(describes, nullptr);
    GPtrArray* targets = atk_relation_get_target(describes);
    ASSERT_EQ(targets->len, 1u);
    EXPECT_EQ(g_ptr_array_index(targets, 0), gtk_widget_get_accessible(dialog->GetHandle()));
    g_object_unref(relations);
    dialog->Destroy();
}

}  // namespace
}  // namespace glimmerfen
