/*
 * Runs the update check with its dialogs, which are built only once a setup exists.
 */
#include "app/check_for_updates.h"

#include "gui/update_dialogs.h"
#include "online/update_check.h"

namespace glimmerfen {

bool check_for_updates() {
    auto setup = game_update_setup();
    if (!setup) {
        return false;
    }
    UpdateDialogs dialogs;
    return run_update_check(*setup, dialogs);
}

}  // namespace glimmerfen
