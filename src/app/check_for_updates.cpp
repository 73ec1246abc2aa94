#include "app/check_for_updates.h"

#include <filesystem>

#include "gui/update_dialogs.h"
#include "online/update_check.h"
#include "online/update_script.h"
#include "rules/debug_log.h"
#include "rules/paths.h"
#include "rules/platform_paths.h"

namespace glimmerfen {

bool check_for_updates() {
    UpdateSetup setup;
    setup.host_url = read_update_host_url();
    if (setup.host_url.empty()) {
        return false;
    }
    setup.program = executable_path();
    if (setup.program.empty()) {
        debug_log("Update check failed: cannot find the running program");
        return false;
    }
    // Read and written in the same place, so an installed update is not offered again.
    setup.version_file = resource_dir() / "version.txt";
    std::error_code error;
    setup.script = std::filesystem::current_path(error) / update_script_name();
    UpdateDialogs dialogs;
    return run_update_check(setup, dialogs);
}

}  // namespace glimmerfen
