/*
 * Joins Sounds onto two separately found resource folders; without an installed one, the effects
 * path is relative.
 */
#include "audio/sound_folders.h"

#include "rules/support/paths.h"

namespace glimmerfen::audio {

SoundFolders default_sound_folders() {
    auto installed = installed_resource_dir();
    return {
        installed ? *installed / "Sounds" : std::filesystem::path("Sounds"),
        resource_dir() / "Sounds",
    };
}

}  // namespace glimmerfen::audio
