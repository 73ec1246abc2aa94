#include "audio/sound_folders.h"

#include <system_error>

#include "rules/paths.h"

namespace glimmerfen::audio {

std::optional<std::filesystem::path> installed_resource_dir() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    auto folder = program.parent_path();
    if (!std::filesystem::is_directory(folder / "Sounds", error)) {
        return std::nullopt;
    }
    return folder;
}

SoundFolders default_sound_folders() {
    auto installed = installed_resource_dir();
    return {
        installed ? *installed / "Sounds" : std::filesystem::path("Sounds"),
        resource_dir() / "Sounds",
    };
}

}  // namespace glimmerfen::audio
