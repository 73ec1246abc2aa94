#pragma once

#include <filesystem>

namespace glimmerfen::audio {

struct SoundFolders {
    std::filesystem::path effects;  // door.mp3, cash.mp3
    std::filesystem::path music;    // the looping tracks
};

// Effects: Sounds in the installed game's resource folder (beside the program, or the package's
// shared folder), else Sounds in the working directory.
// Music: the Sounds folder of the resource directory (installed, or the source tree).
SoundFolders default_sound_folders();

}  // namespace glimmerfen::audio
