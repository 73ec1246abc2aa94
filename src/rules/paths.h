#pragma once

#include <filesystem>
#include <optional>

namespace glimmerfen {

// The folder for the legacy save and the session file: $GLIMMERFEN_HOME, else
// $XDG_DATA_HOME/glimmerfen, else ~/.local/share/glimmerfen. Not created here.
std::filesystem::path data_dir();

// The program's own folder when the game is installed there (it has a Sounds folder beside it).
std::optional<std::filesystem::path> installed_resource_dir();

// Sounds/, assets/ and version.txt: beside the executable when installed there, else the
// source tree the program was built from.
std::filesystem::path resource_dir();

std::filesystem::path legacy_save_path();
std::filesystem::path session_file_path();

}  // namespace glimmerfen
