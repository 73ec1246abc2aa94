#pragma once

namespace glimmerfen {

// A timed boost runs while the clock is before `boost_end_time` (seconds).
bool boost_running();

// The stored `boost_multiplier` while a boost runs, else 1.0.
double boost_factor();

}  // namespace glimmerfen
