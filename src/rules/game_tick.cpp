#include "rules/game_tick.h"

#include "rules/boost.h"
#include "rules/game_state.h"
#include "rules/whole_number.h"

namespace glimmerfen {

namespace {

bool area_flag(const char* area, const char* flag) {
    const Json* record = find_map(game_state, area);
    return record && read_bool(*record, flag, false);
}

void pay_out(const AreaFlags& /*areas*/) {
    std::int64_t amount = tick_payout_amount();
    add_bubbles(amount);
    add_to_int("weekly_bubbles", amount);
}

}  // namespace

AreaFlags read_area_flags() {
    return {area_flag("dungeon", "in_dungeon"), area_flag("palace", "in_palace"),
            area_flag("library", "in_library")};
}

std::int64_t tick_payout_amount() {
    double amount = get_number("bubbles_per_second", 1.0) * boost_factor();
    return std::max<std::int64_t>(1, to_whole(amount));
}

void run_game_tick(bool is_popping) {
    const AreaFlags areas = read_area_flags();
    if (is_popping || areas.in_any()) {
        pay_out(areas);
    }
}

std::string popping_music_track() {
    return get_number("boost_multiplier", 1.0) > 1.0 && boost_running() ? "boost" : "normal";
}

}  // namespace glimmerfen
