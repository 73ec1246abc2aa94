/*
 * Answers the path questions from /proc and the environment, treating an empty variable like an
 * unset one.
 */
#include <cstdlib>
#include <system_error>

#include "rules/support/platform_paths.h"

namespace glimmerfen {

namespace {

std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path executable_path() {
    std::error_code error;
    // The error_code overload reports a failed read without throwing, so it can become an empty
    // path below.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

std::filesystem::path default_data_dir() {
    // XDG_DATA_HOME wins over HOME: set to /data, it gives /data/glimmerfen.
    if (auto xdg = env_path("XDG_DATA_HOME"); !xdg.empty()) {
        return xdg / "glimmerfen";
    }
    return env_path("HOME") / ".local" / "share" / "glimmerfen";
}

// There is no "C:\temp" here: the legacy save sits in the data folder.
std::filesystem::path default_legacy_save_dir() {
    return default_data_dir();
}

}  // namespace glimmerfen
