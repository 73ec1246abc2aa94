#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerfen {

// Bubbles to feed a pet of a level: 1000 x 1.5^(level - 1), halves to even (level 5: 5,062).
std::int64_t get_pet_feed_cost(std::int64_t pet_level);

// Rubies a feeding of that cost earns: cost / 500, rounded down.
std::int64_t get_rubies_from_feeding(std::int64_t feed_cost);

struct FeedingResult {
    std::int64_t pet_count = 0;  // pets owned, fed or not
    std::int64_t bubbles = 0;    // bubbles spent
    std::int64_t rubies = 0;     // rubies earned
};

// Feeds the pets from the bubble balance once an hour. A pet the remaining balance cannot pay
// for is skipped and a cheaper one after it may still eat; a pass that feeds nobody leaves the
// hourly clock alone so that the next tick tries again.
std::optional<FeedingResult> feed_pets_automatically();

// "Fed your 2 pets 2,500 bubbles and earned 5 rubies!"
std::string feeding_announcement(const FeedingResult& fed);

}  // namespace glimmerfen
