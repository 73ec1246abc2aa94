#include "rules/support/paths.h"

#include <cstdlib>
#include <system_error>

#include "rules/support/platform_paths.h"

namespace glimmerfen {

namespace {

std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path executable_dir() {
    auto exe = executable_path();
    return exe.empty() ? exe : exe.parent_path();
}

}  // namespace

std::filesystem::path data_dir() {
    if (auto home = env_path("GLIMMERFEN_HOME"); !home.empty()) {
        return home;
    }
    return default_data_dir();
}

std::optional<std::filesystem::path> installed_resource_dir() {
    std::error_code error;
    auto beside = executable_dir();
    if (beside.empty() || !std::filesystem::is_directory(beside / "Sounds", error)) {
        return std::nullopt;
    }
    return beside;
}

std::filesystem::path resource_dir() {
    if (auto installed = installed_resource_dir()) {
        return *installed;
    }
#ifdef GLIMMERFEN_SOURCE_DIR
    return GLIMMERFEN_SOURCE_DIR;
#else
    std::error_code error;
    return std::filesystem::current_path(error);
#endif
}

std::filesystem::path legacy_save_path() {
    if (auto home = env_path("GLIMMERFEN_HOME"); !home.empty()) {
        return home / "bubble_progress.txt";
    }
    return default_legacy_save_dir() / "bubble_progress.txt";
}

std::filesystem::path session_file_path() {
    return data_dir() / "bubble_session.json";
}

std::filesystem::path backups_dir() {
    return data_dir() / "backups";
}

}  // namespace glimmerfen
