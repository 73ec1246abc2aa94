/*
 * Compares the clock with the stored end time on each call, so an expired boost needs no reset.
 */
#include "rules/state/boost.h"

#include "rules/seams/clock.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

bool boost_running() {
    return now_seconds() < get_number("boost_end_time", 0.0);
}

double boost_factor() {
    return boost_running() ? get_number("boost_multiplier", 1.0) : 1.0;
}

}  // namespace glimmerfen
