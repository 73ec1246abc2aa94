#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rules/economy/pet_feeding.h"
#include "rules/economy/pets.h"
#include "rules/shops/pet_upgrade.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

TEST(PetFeedCost, GrowsByHalfALevelWithHalvesToEven) {
    // The price is 1000 x 1.5^(level - 1), rounded once at the end. Level 5 is 5062.5 and goes to
    // the even 5062; level 6 is the exact 7593.75 and gives 7594, where growing the rounded 5062
    // would give 7593.
    const std::int64_t costs[] = {1000, 1500, 2250, 3375, 5062, 7594, 11391, 17086};
    // These values fit one ruby per full 500 bubbles with the remainder dropped: 3375 / 500 = 6.75
    // earns 6.
    const std::int64_t rubies[] = {2, 3, 4, 6, 10, 15, 22, 34};
    for (std::int64_t level = 1; level <= 8; ++level) {
        EXPECT_EQ(get_pet_feed_cost(level), costs[level - 1]) << "level " << level;
        EXPECT_EQ(get_rubies_from_feeding(costs[level - 1]), rubies[level - 1])
            << "level " << level;
    }
}

TEST(PetFeeding, AnnouncementNamesPetsBubblesAndRubies) {
    // The three numbers are pet count, bubbles and rubies, in that order. One pet and three pets
    // cover the singular and plural wording.
    EXPECT_EQ(feeding_announcement({1, 1000, 2}),
              "Fed your 1 pet 1,000 bubbles and earned 2 rubies!");
    EXPECT_EQ(feeding_announcement({3, 12500, 25}),
              "Fed your 3 pets 12,500 bubbles and earned 25 rubies!");
}

class PetFeedingTest : public test::RulesTest {
  protected:
    // Replaces the whole pets object, so pets from an earlier call are gone.
    void own(std::vector<std::pair<const char*, std::int64_t>> pets) {
        game_state["pets"] = Json::object();
        for (const auto& [name, level] : pets) {
            game_state["pets"][name] = {{"level", level}, {"bubble_boost_multiplier", 1.0}};
        }
    }
    double now_ms() const { return clock->seconds * 1000.0; }
};

TEST_F(PetFeedingTest, FeedsInMapOrderSkippingWhatTheBalanceCannotPay) {
    struct Case {
        std::int64_t balance;
        std::vector<std::pair<const char*, std::int64_t>> pets;
        bool fed;
        std::int64_t bubbles, rubies;
    };
    // 2400 pays for two level 1 pets at 1000 and leaves 400, too little for the third. With 1200
    // the level 2 pet costs 1500 and is passed over, but feeding goes on to the one that costs
    // 1000.
    const Case cases[] = {
        {2400, {{"Wave Spirit", 1}, {"Flame Drake", 1}, {"Stone Golem", 1}}, true, 2000, 4},
        {1200, {{"Wave Spirit", 2}, {"Flame Drake", 1}}, true, 1000, 2},  // the dearer one skipped
        {999, {{"Wave Spirit", 1}}, false, 0, 0},
        {5062, {{"Void Reaper", 5}}, true, 5062, 10},
        {1000, {{"Not A Pet", 1}}, true, 1000, 2},  // fed at its level's price all the same
    };
    for (const auto& c : cases) {
        // Starting from an empty state also drops last_feed_time. The clock stands still between
        // rows, so a time left by the previous row would hold back this feeding.
        game_state = Json::object();
        own(c.pets);
        set_bubble_balance(c.balance);
        game_state["rubies"] = 1;
        auto fed = feed_pets_automatically();
        ASSERT_EQ(fed.has_value(), c.fed) << c.balance;
        if (!c.fed) {
            EXPECT_FALSE(game_state.contains("last_feed_time")) << "the clock stays open";
            EXPECT_EQ(get_bubble_balance(), c.balance);
            continue;
        }
        // The count is of pets owned, not pets paid for: the first row reports 3 although only two
        // were fed.
        EXPECT_EQ(fed->pet_count, static_cast<std::int64_t>(c.pets.size()));
        EXPECT_EQ(fed->bubbles, c.bubbles);
        EXPECT_EQ(fed->rubies, c.rubies);
        EXPECT_EQ(get_bubble_balance(), c.balance - c.bubbles);
        EXPECT_EQ(game_state["bubble_count"], c.balance - c.bubbles);
        EXPECT_EQ(game_state["rubies"], 1 + c.rubies);
        EXPECT_DOUBLE_EQ(game_state["last_feed_time"].get<double>(), now_ms());
    }
    EXPECT_TRUE(speech->lines.empty()) << "the tick speaks the result, not the rule";
}

TEST_F(PetFeedingTest, FeedsOnceAnHourAndRetriesAFeedingThatFedNobody) {
    EXPECT_FALSE(feed_pets_automatically()) << "no pets";
    own({{"Wave Spirit", 1}});
    set_bubble_balance(999);
    EXPECT_FALSE(feed_pets_automatically());
    // The failed attempt stored no feeding time, so one more bubble is enough and the clock need
    // not move.
    set_bubble_balance(1000);
    EXPECT_TRUE(feed_pets_automatically()) << "the next tick tries again";

    set_bubble_balance(10'000);
    clock->advance_ms(59 * 60'000.0);
    EXPECT_FALSE(feed_pets_automatically());
    // 59 + 1 minutes: the wait is over at exactly 60 minutes, not just after it.
    clock->advance_ms(60'000.0);
    EXPECT_TRUE(feed_pets_automatically());
    EXPECT_EQ(get_bubble_balance(), 9000);
}

TEST_F(PetFeedingTest, UpgradeCostsLevelTimesAHundredDiamonds) {
    own({{"Wave Spirit", 3}});
    game_state["diamonds"] = 1000;
    // The price goes by the level being left: 3 x 100 = 300 of the 1000 diamonds.
    PetUpgradeResult result = upgrade_pet("Wave Spirit");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Upgraded Wave Spirit 1 level to level 4!");
    EXPECT_EQ(game_state["diamonds"], 700);
    EXPECT_EQ(game_state["pets"]["Wave Spirit"]["level"], 4);
    EXPECT_EQ(sound->calls, std::vector<std::string>{"cash"});
    EXPECT_EQ(saves->auto_saves, 1);
    // The state holds no ruby booster level, so the rate equals the pet boost alone.
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), calculate_pet_boost())
        << "the rate is recomputed with the new level";

    result = upgrade_pet("Wave Spirit", 3);  // 400 + 500 + 600
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Not enough diamonds! Need 1500, have 700");
    game_state["diamonds"] = 1500;
    result = upgrade_pet("Wave Spirit", 3);
    EXPECT_EQ(result.message, "Upgraded Wave Spirit 3 levels to level 7!");
    EXPECT_EQ(game_state["diamonds"], 0);
}

TEST_F(PetFeedingTest, UpgradingAPetNotOwnedChangesNothing) {
    own({{"Wave Spirit", 1}});
    game_state["diamonds"] = 1000;
    // Void Reaper is in the catalogue, so the refusal comes from its absence among the owned pets
    // and not from an unknown name.
    PetUpgradeResult result = upgrade_pet("Void Reaper");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "You don't have a Void Reaper!");
    EXPECT_EQ(game_state["diamonds"], 1000);
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(saves->auto_saves, 0);
}

}  // namespace
}  // namespace glimmerfen
