#pragma once

namespace glimmerfen {

// Offers a newer version from the update host and starts its installation. True when the game
// must end so the replacement can run; false (the game starts as usual) in every other case,
// and at once when no update host is set.
bool check_for_updates();

}  // namespace glimmerfen
