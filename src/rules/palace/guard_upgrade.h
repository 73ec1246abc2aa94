#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerfen {

// A palace guard kind as the guards dialog lists it.
struct GuardRow {
    std::string guard_class;  // the key in the guards map
    std::int64_t count = 0;
    std::int64_t level = 1;
    std::int64_t upgrade_cost = 0;  // rubies for the next level
};

// The rubies the next level of a guard kind at `level` costs: 15 per level it has now.
std::int64_t guard_upgrade_cost(std::int64_t level);

// Every guard entry with a count above 0, in map order.
std::vector<GuardRow> palace_guard_rows();

struct GuardUpgrade {
    bool success = false;
    std::string message;
    std::string title;
};

// Buys as many levels of one guard kind as the rubies pay for, each priced at the level it
// raises from. Neither saves nor plays a sound: the dialog does both once its box is closed.
GuardUpgrade upgrade_guard(std::string_view guard_class);

}  // namespace glimmerfen
