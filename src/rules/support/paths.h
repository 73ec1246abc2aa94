#pragma once

#include <filesystem>
#include <optional>

namespace glimmerfen {

// The folder for the session file and the game's own service: $GLIMMERFEN_HOME, else
// $XDG_DATA_HOME/glimmerfen, else ~/.local/share/glimmerfen (on Windows
// %LOCALAPPDATA%\Glimmerfen). Not created here.
std::filesystem::path data_dir();

// The program's own folder when the game is installed there (it has a Sounds folder beside it).
std::optional<std::filesystem::path> installed_resource_dir();

// Sounds/, assets/ and version.txt: beside the executable when installed there, else the
// source tree the program was built from.
std::filesystem::path resource_dir();

// In the data folder; on Windows "C:\temp\bubble_progress.txt", where the first versions of the
// game kept it, unless GLIMMERFEN_HOME is set.
std::filesystem::path legacy_save_path();
std::filesystem::path session_file_path();
// The copies of the player's game kept on this machine, one file a save.
std::filesystem::path backups_dir();

}  // namespace glimmerfen
