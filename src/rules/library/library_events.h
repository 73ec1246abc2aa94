#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerfen {

// One pass of the library's events while the player is inside: a library upgrade's progress or
// completion, the training's completion, an artifact roll, a duel at most every ten minutes and
// the next training. The texts of what happened, or nullopt when nothing did. A new spell
// learned ends the pass at once with that one text.
std::optional<std::vector<std::string>> auto_library_events();

// Events about learning, upgrades and duels are spoken even with library announcements off.
bool is_important_library_event(std::string_view text);

}  // namespace glimmerfen
