#include "rules/support/paths.h"

#include <cstdlib>
#include <system_error>

#include "rules/support/platform_paths.h"

namespace glimmerfen {

namespace {

namespace fs = std::filesystem;

fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

bool has_sounds(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder / "Sounds", error);
}

// What the program's own place tells.
struct Installation {
    InstallLayout layout = InstallLayout::build_tree;
    fs::path resources;
    fs::path programs;
};

Installation installation_of(const fs::path& executable) {
    if (executable.empty()) {
        return {};
    }
    const fs::path folder = executable.parent_path();
    if (has_sounds(folder)) {
        return {InstallLayout::program_folder, folder, folder};
    }
    // <prefix>/games/glimmerfen and <prefix>/bin/glimmerfen alike: under any prefix, so that a
    // package unpacked into a scratch folder runs as it would from /usr.
    const fs::path prefix = folder.parent_path();
    if (const fs::path shared = prefix / "share" / "glimmerfen"; has_sounds(shared)) {
        return {InstallLayout::system_package, shared, prefix / "lib" / "glimmerfen"};
    }
    return {InstallLayout::build_tree, {}, folder};
}

fs::path source_tree() {
#ifdef GLIMMERFEN_SOURCE_DIR
    return GLIMMERFEN_SOURCE_DIR;
#else
    std::error_code error;
    return fs::current_path(error);
#endif
}

FilePlaces places_of(const Installation& installation, const fs::path& data_folder) {
    FilePlaces places{installation.layout, installation.resources, installation.programs, {}, {}};
    switch (installation.layout) {
        case InstallLayout::build_tree:
            places.resources = source_tree();
            places.config_file = "config.json";
            break;
        case InstallLayout::program_folder:
            places.config_file = installation.resources / "config.json";
            break;
        case InstallLayout::system_package:
            // The package's folders belong to the system and the working directory to whoever
            // started the game (often the home folder): the player's own files go where the
            // player's data is.
            places.config_file = data_folder / "config.json";
            places.trace_dir = data_folder / "logs";
            break;
    }
    return places;
}

}  // namespace

FilePlaces file_places_for(const fs::path& executable, const fs::path& data_folder) {
    return places_of(installation_of(executable), data_folder);
}

FilePlaces file_places() {
    // Trace lines ask many times a second, and the program does not move while it runs. Never
    // destroyed: a trace line may still be written while other statics are torn down. The data
    // folder is read afresh (tests change it between cases), and only where it is used: on
    // Windows finding it asks the shell.
    static const Installation* running = new Installation(installation_of(executable_path()));
    bool uses_data_folder = running->layout == InstallLayout::system_package;
    return places_of(*running, uses_data_folder ? data_dir() : fs::path());
}

fs::path data_dir() {
    if (auto home = env_path("GLIMMERFEN_HOME"); !home.empty()) {
        return home;
    }
    return default_data_dir();
}

std::optional<fs::path> installed_resource_dir() {
    FilePlaces places = file_places();
    if (places.layout == InstallLayout::build_tree) {
        return std::nullopt;
    }
    return places.resources;
}

fs::path resource_dir() {
    return file_places().resources;
}

fs::path trace_file_path(std::string_view name) {
    return file_places().trace_dir / name;
}

fs::path legacy_save_path() {
    if (auto home = env_path("GLIMMERFEN_HOME"); !home.empty()) {
        return home / "bubble_progress.txt";
    }
    return default_legacy_save_dir() / "bubble_progress.txt";
}

fs::path session_file_path() {
    return data_dir() / "bubble_session.json";
}

std::filesystem::path backups_dir() {
    return data_dir() / "backups";
}

}  // namespace glimmerfen
