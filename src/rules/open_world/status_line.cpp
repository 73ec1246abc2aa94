/*
 * Builds the one-line status text by joining the holdings with optional boost and quest pieces. An
 * optional piece brings its own leading separator and is empty when it does not apply, so no stray
 * bar is left at the end. The code here writes nothing to game_state.
 */
#include "rules/open_world/status_line.h"

#include <algorithm>
#include <cmath>

#include "rules/seams/clock.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

std::string boost_piece() {
    double multiplier = get_number("boost_multiplier", 1.0);
    if (!(multiplier > 1.0)) {
        return "";
    }
    // Clamped so that past the end time, with the multiplier still above 1, the piece shows 0s and
    // not a negative count.
    double left = std::max(0.0, get_number("boost_end_time", 0.0) - now_seconds());
    return " | BOOST: " + format_fixed(multiplier, 1) + "x (" + std::to_string(to_whole(left)) +
           "s)";
}

std::string quest_piece() {
    const Json* quest = find_map(game_state, "current_quest");
    if (!quest) {
        return "";
    }
    std::int64_t target = read_int(*quest, "target", 0);
    // Stored progress can pass the target; 130 of 100 shows as 100/100.
    std::int64_t progress = std::min(read_int(*quest, "progress", 0), target);
    return " | Quest: " + read_text(*quest, "description", "") + " (" + std::to_string(progress) +
           "/" + std::to_string(target) + ")";
}

}  // namespace

std::string status_line_text() {
    return "Bubbles: " + format_thousands(get_bubble_balance()) +
           " | BPS: " + format_fixed(get_number("bubbles_per_second", 1.0), 1) +
           " | Diamonds: " + std::to_string(get_int("diamonds", 0)) +
           " | Rubies: " + std::to_string(get_int("rubies", 0)) + boost_piece() + quest_piece();
}

}  // namespace glimmerfen
