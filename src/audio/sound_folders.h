#pragma once

#include <filesystem>

namespace glimmerfen::audio {

struct SoundFolders {
    std::filesystem::path effects;  // door.mp3, cash.mp3
    std::filesystem::path music;    // the looping tracks
};

// Effects: Sounds beside the installed program, else Sounds in the working directory.
// Music: the Sounds folder of the resource directory (beside the program, or the source tree).
SoundFolders default_sound_folders();

}  // namespace glimmerfen::audio
