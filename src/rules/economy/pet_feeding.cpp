/*
 * Feeds the player's pets from the bubble balance and turns the bubbles they eat into rubies. A
 * pass adds up costs and rubies pet by pet and touches the game state only at the end, when
 * balance, rubies and feeding time change together.
 */
#include "rules/economy/pet_feeding.h"

#include <cmath>

#include "rules/seams/clock.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double FEEDING_INTERVAL_MS = 3'600'000.0;

// A stored time of 0 means no feeding yet, so a new game does not wait an hour.
bool fed_within_the_hour(double now) {
    double last = get_number("last_feed_time", 0.0);
    return last > 0.0 && now - last < FEEDING_INTERVAL_MS;
}

}  // namespace

std::int64_t get_pet_feed_cost(std::int64_t pet_level) {
    return round_half_even(1000.0 * std::pow(1.5, static_cast<double>(pet_level - 1)));
}

// C++ division truncates toward zero, so a negative cost with a remainder is lowered by one: -1
// gives -1, while 1,499 gives 2.
std::int64_t get_rubies_from_feeding(std::int64_t feed_cost) {
    std::int64_t quotient = feed_cost / 500;
    return (feed_cost % 500 != 0 && feed_cost < 0) ? quotient - 1 : quotient;
}

std::optional<FeedingResult> feed_pets_automatically() {
    const Json* pets = find_map(game_state, "pets");
    if (!pets || pets->empty()) {
        return std::nullopt;
    }
    double now = now_ms();
    if (fed_within_the_hour(now)) {
        return std::nullopt;
    }
    std::int64_t budget = get_bubble_balance();
    FeedingResult fed;
    fed.pet_count = static_cast<std::int64_t>(pets->size());
    for (const auto& [name, pet] : pets->items()) {
        std::int64_t cost = get_pet_feed_cost(read_int(pet, "level", 1));
        // The balance stays fixed while the running total grows. With 2,600 bubbles and costs of
        // 1,000, 2,250 and 1,500, the second pet is skipped (3,250) and the third eats, for 2,500
        // spent and 5 rubies.
        if (budget >= saturating_add(fed.bubbles, cost)) {
            fed.bubbles = saturating_add(fed.bubbles, cost);
            fed.rubies = saturating_add(fed.rubies, get_rubies_from_feeding(cost));
        }
    }
    if (fed.bubbles == 0) {
        return std::nullopt;
    }
    set_bubble_balance(budget - fed.bubbles);
    add_to_int("rubies", fed.rubies);
    game_state["last_feed_time"] = now;
    return fed;
}

std::string feeding_announcement(const FeedingResult& fed) {
    return "Fed your " + std::to_string(fed.pet_count) + " pet" + (fed.pet_count > 1 ? "s" : "") +
           " " + format_thousands(fed.bubbles) + " bubbles and earned " +
           std::to_string(fed.rubies) + " rubies!";
}

}  // namespace glimmerfen
