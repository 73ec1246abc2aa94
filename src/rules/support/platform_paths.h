#pragma once

#include <filesystem>

namespace glimmerfen {

// What the operating system says about where things are; paths.h builds the game's folders on
// these.

// The running program's own file; empty when the system does not tell.
std::filesystem::path executable_path();

// The data folder when GLIMMERFEN_HOME is not set.
std::filesystem::path default_data_dir();

// The folder of the legacy save "bubble_progress.txt" when GLIMMERFEN_HOME is not set.
std::filesystem::path default_legacy_save_dir();

}  // namespace glimmerfen
