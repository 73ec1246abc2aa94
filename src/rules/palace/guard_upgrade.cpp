#include "rules/palace/guard_upgrade.h"

#include <algorithm>
#include <limits>

#include "rules/palace/palace.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

constexpr std::int64_t RUBIES_PER_LEVEL = 15;

const Json* find_guard(std::string_view guard_class) {
    const Json* palace = find_map(game_state, "palace");
    const Json* guards = palace ? find_map(*palace, "guards") : nullptr;
    return guards ? find_map(*guards, guard_class) : nullptr;
}

// The rubies `levels` levels cost from `level` on: 15 x (L + (L+1) + ... + (L+levels-1)).
__int128 cost_of_levels(std::int64_t level, std::int64_t levels) {
    const __int128 n = levels;
    return RUBIES_PER_LEVEL * (n * level + n * (n - 1) / 2);
}

// The most levels whose running total stays within the rubies. The same count as adding levels
// one by one, found by halving, so that a late-game hoard of rubies does not take a loop of
// millions of steps.
std::int64_t affordable_levels(std::int64_t level, std::int64_t rubies) {
    std::int64_t low = 0;
    std::int64_t high = std::int64_t{1} << 32;  // 15 x 2^63 / 2^64 levels are out of reach
    while (low < high) {
        const std::int64_t mid = low + (high - low + 1) / 2;
        if (cost_of_levels(level, mid) <= rubies) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

std::int64_t guard_upgrade_cost(std::int64_t level) {
    return saturating_mul(RUBIES_PER_LEVEL, level);
}

std::vector<GuardRow> palace_guard_rows() {
    std::vector<GuardRow> rows;
    const Json* palace = find_map(game_state, "palace");
    const Json* guards = palace ? find_map(*palace, "guards") : nullptr;
    if (!guards) {
        return rows;
    }
    for (const auto& [name, entry] : guards->items()) {
        const std::int64_t count = read_guard_count(entry);
        if (count > 0) {
            const std::int64_t level = read_guard_level(entry);
            rows.push_back({name, count, level, guard_upgrade_cost(level)});
        }
    }
    return rows;
}

GuardUpgrade upgrade_guard(std::string_view guard_class) {
    const Json* entry = find_guard(guard_class);
    if (!entry) {
        return {false, "", ""};
    }
    const std::int64_t level = read_guard_level(*entry);
    const std::int64_t rubies = get_int("rubies", 0);
    const std::int64_t levels = affordable_levels(level, rubies);
    if (levels == 0) {
        return {false,
                "Need " + std::to_string(guard_upgrade_cost(level)) +
                    " rubies to upgrade. You have " + std::to_string(rubies) + " rubies.",
                "Not Enough Rubies"};
    }
    const auto total = static_cast<std::int64_t>(cost_of_levels(level, levels));
    const std::int64_t new_level = saturating_add(level, levels);
    game_state["rubies"] = rubies - total;
    game_state["palace"]["guards"][std::string(guard_class)]["level"] = new_level;
    return {true,
            "Upgraded " + display_name(guard_class) + " guards " + std::to_string(levels) +
                " level" + (levels > 1 ? "s" : "") + " to level " + std::to_string(new_level) +
                " for " + std::to_string(total) + " rubies!",
            "Guard Upgraded"};
}

}  // namespace glimmerfen
