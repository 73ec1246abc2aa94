/*
 * Assembles the periodic spoken summary from pieces that end in a space or are empty.
 * check_status_announcement tests the wait, stamps the time in game_state and then joins the
 * pieces, leaving the speaking to its caller. The balance is read once, so the sum named and the
 * hint agree.
 */
#include "rules/open_world/status_announcement.h"

#include "rules/open_world/holdings_text.h"
#include "rules/seams/clock.h"
#include "rules/state/boost.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"
#include "rules/text/time_format.h"

namespace glimmerfen {

namespace {

constexpr double ANNOUNCEMENT_INTERVAL_MS = 300'000.0;

std::string holdings_piece(std::int64_t balance) {
    return "Status update! You have " + format_thousands(balance) + " bubbles, " +
           std::to_string(get_int("diamonds", 0)) + " diamonds, and " +
           std::to_string(get_int("rubies", 0)) + " rubies. You're generating " +
           std::to_string(to_whole(get_number("bubbles_per_second", 1.0))) +
           " bubbles per second. ";
}

std::string boost_piece() {
    double multiplier = get_number("boost_multiplier", 1.0);
    if (!(multiplier > 1.0) || !boost_running()) {
        return "";
    }
    // boost_end_time is in seconds, unlike last_status_announcement, which is in milliseconds.
    double left = get_number("boost_end_time", 0.0) - now_seconds();
    return "Active boost: " + format_fixed(multiplier, 1) + "x speed with " +
           mechanics::format_time_remaining(left) + " remaining. ";
}

std::string hint_piece(std::int64_t balance) {
    // Once an upgrade is recorded the general shop hint is off, even when the specific hint comes
    // back empty.
    if (has_upgrades()) {
        return affordable_upgrade_hint(balance);
    }
    return balance >= 1000 ? "Consider visiting the shops to upgrade your equipment! " : "";
}

}  // namespace

std::optional<std::string> check_status_announcement() {
    double now = now_ms();
    // A missing stamp reads as 0, and a gap of exactly 300,000 ms is already due.
    if (now - get_number("last_status_announcement", 0.0) < ANNOUNCEMENT_INTERVAL_MS) {
        return std::nullopt;
    }
    game_state["last_status_announcement"] = now;
    std::int64_t balance = get_bubble_balance();
    return holdings_piece(balance) + pet_boost_sentence() + boost_piece() + hint_piece(balance);
}

}  // namespace glimmerfen
