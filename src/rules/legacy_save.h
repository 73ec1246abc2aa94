#pragma once

#include <filesystem>
#include <optional>

namespace glimmerfen {

// The legacy local save. nullopt when there is no file, false when it could not be read.
std::optional<bool> load_game_state();

// Moves a legacy save that cannot be read to "<name>.unreadable" (numbered when that is taken) so
// that it no longer stands between the player and the cloud save; logged either way. The new
// path, or nullopt when the file could not be moved.
std::optional<std::filesystem::path> set_aside_unreadable_legacy_save();

}  // namespace glimmerfen
