#include "rules/economy/bubble_rate.h"

#include <cmath>
#include <cstdint>

#include "rules/economy/pets.h"
#include "rules/state/boost.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

double base_rate() {
    double base = 1.0;
    const Json* upgrades = find_map(game_state, "upgrades");
    if (!upgrades) {
        return base;
    }
    for (const auto& [name, upgrade] : upgrades->items()) {
        if (upgrade.is_object() && upgrade.contains("boost") && upgrade.contains("owned")) {
            base += read_number(upgrade, "boost", 0.0) * read_number(upgrade, "owned", 0.0);
        }
    }
    return base;
}

// The base is written as a plain number: whole when it is whole, else in its shortest form.
// A stored upgrade may hold any number, so the whole-number test never casts what does not fit.
std::string plain_number(double value) {
    Json number = value;
    if (value == std::trunc(value) && std::abs(value) < 9.0e18) {
        number = static_cast<std::int64_t>(value);
    }
    return number.dump();
}

}  // namespace

void update_bubbles_per_second() {
    double base = base_rate();
    double pet = calculate_pet_boost();
    double booster = 1.0 + static_cast<double>(get_int("bubble_booster_level", 0)) * 0.1;
    double boost = boost_factor();
    double rate = base * pet * booster * boost;
    game_state["bubbles_per_second"] = rate;
    trace_bubble_rate("UPDATE: base=" + plain_number(base) + ", pet=" + format_fixed(pet, 2) +
                      ", booster=" + format_fixed(booster, 2) +
                      ", boost=" + format_fixed(boost, 2) + " = " + format_grouped(rate, 2));
}

}  // namespace glimmerfen
