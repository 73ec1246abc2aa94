#pragma once

#include <cstdint>
#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The price of the next unit after one is bought: price x 1.15 in double precision, truncated,
// so a product that is whole on paper can lose one (25,000 -> 28,749).
std::int64_t grow_upgrade_price(std::int64_t price);

struct AffordableUnits {
    std::int64_t count = 0;
    std::int64_t total = 0;
    // The price the next unit will cost once `count` units are bought.
    std::int64_t next_price = 0;
};

// How many units of an upgrade record the bubble balance pays for, bought one by one.
AffordableUnits calculate_max_affordable(const Json& upgrade);
AffordableUnits max_affordable_units(std::int64_t budget, std::int64_t price);

// What a shop purchase came to. A refusal carries the title and text of its message box; a
// purchase has already been paid, sounded, saved and spoken.
struct ShopOutcome {
    bool success = false;
    std::string title;
    std::string message;
};

ShopOutcome buy_max_upgrade(const std::string& name);
ShopOutcome buy_one_upgrade(const std::string& name);

}  // namespace glimmerfen
