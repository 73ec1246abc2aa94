#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace glimmerfen {

// How the running program was put on the machine, which decides where its files are.
enum class InstallLayout {
    // Run from a build folder: resources from the source tree; config.json and the trace files in
    // the working directory, where the tests read them.
    build_tree,
    // One folder holding the program with Sounds/ beside it (the Windows folder): resources and
    // config.json there, the trace files in the working directory.
    program_folder,
    // A system package: the program in <prefix>/games or <prefix>/bin, its resources in
    // <prefix>/share/glimmerfen and its helper programs in <prefix>/lib/glimmerfen, all read-only;
    // config.json and the trace files in the player's data folder.
    system_package,
};

// Where one installation keeps each kind of file.
struct FilePlaces {
    InstallLayout layout = InstallLayout::build_tree;
    std::filesystem::path resources;  // Sounds/, assets/, version.txt
    // glimmerfen-service's folder; empty when the system does not say where the program is.
    std::filesystem::path programs;
    std::filesystem::path config_file;
    std::filesystem::path trace_dir;  // empty: the working directory at the time of writing
};

// The places for a program at `executable` (empty when unknown) with the given data folder.
FilePlaces file_places_for(const std::filesystem::path& executable,
                           const std::filesystem::path& data_folder);

// The running program's places.
FilePlaces file_places();

// The folder for the session file and the game's own service: $GLIMMERFEN_HOME, else
// $XDG_DATA_HOME/glimmerfen, else ~/.local/share/glimmerfen (on Windows
// %LOCALAPPDATA%\Glimmerfen). Not created here.
std::filesystem::path data_dir();

// The resource folder of an installed game (the program folder, or the package's shared folder);
// none when the game runs from its build folder.
std::optional<std::filesystem::path> installed_resource_dir();

// Sounds/, assets/ and version.txt: where the game is installed, else the source tree the program
// was built from.
std::filesystem::path resource_dir();

// Where the trace file `name` is written (a relative name follows the working directory).
std::filesystem::path trace_file_path(std::string_view name);

// In the data folder; on Windows "C:\temp\bubble_progress.txt", where the first versions of the
// game kept it, unless GLIMMERFEN_HOME is set.
std::filesystem::path legacy_save_path();
std::filesystem::path session_file_path();
// The copies of the player's game kept on this machine, one file a save.
std::filesystem::path backups_dir();

}  // namespace glimmerfen
