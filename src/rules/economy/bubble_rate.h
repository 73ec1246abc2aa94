#pragma once

namespace glimmerfen {

// Recomputes `bubbles_per_second` from upgrades, pets, booster level and a running boost.
void update_bubbles_per_second();

}  // namespace glimmerfen
