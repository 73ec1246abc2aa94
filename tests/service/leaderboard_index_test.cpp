/*
 * Checks the index's two range queries against answers worked out by scanning every entry of a
 * plain map. The random test repeats this after each of 5000 submissions; the second test asks at
 * the largest 64-bit count. The map also supplies a player's old count, which an update has to
 * pass along with the new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

#include "leaderboard/leaderboard_index.h"

namespace glimmerfen::service {
namespace {

// The index against a plain map under thousands of random submissions with many ties.
TEST(LeaderboardIndexTest, AgreesWithAPlainCountUnderRandomSubmissions) {
    leaderboard_index index;
    std::map<std::int64_t, std::int64_t> bubbles_of;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> player(1, 300);
    std::uniform_int_distribution<std::int64_t> amount(0, 60);

    for (int step = 0; step < 5000; ++step) {
        auto id = player(random);
        auto bubbles = amount(random);
        auto known = bubbles_of.find(id);
        if (known == bubbles_of.end()) {
            index.insert(bubbles, id);
        } else {
            index.update(known->second, bubbles, id);
        }
        bubbles_of[id] = bubbles;

        // The probe runs from -1 to 59. At -1 every player is above it, zero counts included, so
        // count_above must equal the size.
        auto probe = amount(random) - 1;
        std::int64_t above = 0;
        std::optional<std::int64_t> next;
        for (const auto& [other, count] : bubbles_of) {
            if (count > probe) {
                ++above;
                next = next ? std::min(*next, count) : count;
            }
        }
        ASSERT_EQ(index.size(), static_cast<std::int64_t>(bubbles_of.size()));
        ASSERT_EQ(index.count_above(probe), above) << "step " << step;
        ASSERT_EQ(index.next_above(probe), next) << "step " << step;
    }
}

TEST(LeaderboardIndexTest, HandlesTheEndsOfTheRange) {
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    leaderboard_index index;
    index.insert(top, 1);
    index.insert(0, 2);
    // Nothing can exceed this count, and a search that started from count + 1 would overflow here.
    EXPECT_EQ(index.count_above(top), 0);
    EXPECT_EQ(index.next_above(top), std::nullopt);
    EXPECT_EQ(index.count_above(0), 1);
    EXPECT_EQ(index.next_above(0), top);
}

}  // namespace
}  // namespace glimmerfen::service
