/*
 * Checks the shop that sells item levels for rubies. The catalogue tests cover prices and how many
 * levels a balance can buy; the purchase tests then call buy_ruby_item, which buys as many
 * consecutive levels as the balance allows in one go. They read back the message, the speech, the
 * saves and game_state. Booster purchases also draw random pet boosts, so those tests must queue
 * their draws before buying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "rules/shops/ruby_shop.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// The largest 64-bit value, used to show that price sums near the limit do not overflow into wrong
// counts.
constexpr std::int64_t MAX_RUBIES = std::numeric_limits<std::int64_t>::max();

TEST(RubyShopCatalogue, ItemsPricesAndLevelKeys) {
    struct Case {
        const char* key;
        const char* level_key;
        std::int64_t first_three[3];
        const char* type;
        const char* description;
    };
    // A level costs its first price times the level being bought: 10, 20, 30. The level key is the
    // item key plus "_level", except for treasure_finder, which keeps its level under
    // "treasure_chance".
    const Case cases[] = {
        {"bubble_booster",
         "bubble_booster_level",
         {10, 20, 30},
         "booster",
         "Increases bubble production"},
        {"treasure_finder", "treasure_chance", {25, 50, 75}, "treasure", "Find treasure chests"},
        {"quest_enhancer", "quest_enhancer_level", {50, 100, 150}, "quest", "Better quest rewards"},
    };
    ASSERT_EQ(std::size(RUBY_SHOP), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(RUBY_SHOP[i].key, cases[i].key);
        EXPECT_EQ(RUBY_SHOP[i].type, cases[i].type);
        EXPECT_EQ(RUBY_SHOP[i].description, cases[i].description);
        EXPECT_EQ(ruby_level_key(RUBY_SHOP[i]), cases[i].level_key);
        for (std::int64_t level = 0; level < 3; ++level) {
            EXPECT_EQ(get_ruby_item_cost(cases[i].key, level), cases[i].first_three[level]);
        }
    }
    // An unknown key has no price at all, which differs from a price of zero.
    EXPECT_EQ(get_ruby_item_cost("golden_shovel", 0), std::nullopt);
}

TEST(RubyShopCatalogue, AffordableLevelsAreConsecutiveFromTheCurrentOne) {
    struct Case {
        const char* key;
        std::int64_t rubies, level, count;
    };
    // Buying stops at the first level that no longer fits. 35 rubies pay 10 + 20 and leave 5,
    // short of the next 30; 75 rubies at level 1 pay 50 and leave 25, short of 75. The 150 levels
    // from zero cost 10 x 150 x 151 / 2 = 113,250. At level 10^15 a treasure_finder level costs
    // about 2.5 x 10^16, so the largest balance covers 368.
    const Case cases[] = {
        {"bubble_booster", 35, 0, 2},
        {"treasure_finder", 100, 0, 2},
        {"quest_enhancer", 150, 0, 2},
        {"treasure_finder", 75, 1, 1},
        {"bubble_booster", 9, 0, 0},
        {"bubble_booster", 113'250, 0, 150},
        {"golden_shovel", 1'000, 0, 0},
        // The largest balance, where a saturating running total never passes the balance.
        {"bubble_booster", MAX_RUBIES, 0, 1'358'187'912},
        {"treasure_finder", MAX_RUBIES, 1'000'000'000'000'000, 368},
        {"bubble_booster", MAX_RUBIES, MAX_RUBIES, 0},
        // A level below zero (a damaged record) is priced as level zero, never as free levels.
        {"bubble_booster", 35, -3, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_max_affordable_ruby_items(c.key, c.rubies, c.level), c.count)
            << c.key << " " << c.rubies << " at " << c.level;
    }
}

class RubyShopTest : public test::RulesTest {
  protected:
    // The base SetUp runs first, and the starting game state is then built on top of it.
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    // Scripts one booster draw: which pet, then the fraction that makes the boost.
    void script_boost(std::size_t pet_index, double boost) {
        // The pet index has to be queued before the fraction, because a booster draw takes them in
        // that order. The boost is 0.1 + 0.4 x fraction, so 0.3 is scripted as 0.5 and 0.1 as 0.
        random->values.push_back(static_cast<double>(pet_index));
        random->values.push_back((boost - 0.1) / 0.4);
    }
};

TEST_F(RubyShopTest, TooFewRubiesForOneLevel) {
    game_state["rubies"] = 9;
    RubyPurchase purchase = buy_ruby_item("bubble_booster");
    EXPECT_FALSE(purchase.success);
    EXPECT_EQ(purchase.title, "Not Enough Rubies");
    EXPECT_EQ(purchase.message, "You need 10 rubies. You only have 9 rubies.");
    EXPECT_EQ(game_state["rubies"], 9);
    // A refused purchase does not even create the level entry, and it neither speaks nor saves.
    EXPECT_FALSE(game_state.contains("bubble_booster_level"));
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(saves->auto_saves, 0);
}

TEST_F(RubyShopTest, OneBoosterLevelBoostsOnePet) {
    game_state["pets"]["Wave Spirit"] = {{"level", 1}, {"bubble_boost_multiplier", 1.0}};
    game_state["rubies"] = 10;
    script_boost(0, 0.3);
    RubyPurchase purchase = buy_ruby_item("bubble_booster");
    EXPECT_TRUE(purchase.success);
    EXPECT_EQ(purchase.title, "Purchase Complete!");
    EXPECT_EQ(purchase.message,
              "Purchased 1 Bubble Booster level for 10 rubies!\nNew level: 1\n"
              "Pet boosts applied:\nWave Spirit: +0.3x");
    // Only the first line of the message is spoken; the new level and the pet boosts are left to
    // the text.
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{
                                 {"Purchased 1 Bubble Booster level for 10 rubies!", "narrator"}}));
    EXPECT_EQ(game_state["rubies"], 0);
    EXPECT_EQ(game_state["bubble_booster_level"], 1);
    EXPECT_DOUBLE_EQ(game_state["pets"]["Wave Spirit"]["bubble_boost_multiplier"].get<double>(),
                     1.3);
    // pet boost 1 + 2 x 1.3 / 10 = 1.26, booster 1.1
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 1.26 * 1.1);
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_TRUE(sound->calls.empty());
}

TEST_F(RubyShopTest, BoosterWithoutPetsStillRaisesIncome) {
    // 10 + 20 = 30 buys two levels and leaves 5. Each level adds 0.1 to the booster factor, and
    // the pet factor is 1 without pets, so the rate is 1.2.
    game_state["rubies"] = 35;
    RubyPurchase purchase = buy_ruby_item("bubble_booster");
    EXPECT_EQ(purchase.message,
              "Purchased 2 Bubble Booster levels for 30 rubies!\nNew level: 2\nNo pets to boost!");
    EXPECT_EQ(game_state["rubies"], 5);
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 1.2);
}

TEST_F(RubyShopTest, AtMostAHundredPetBoostsPerPurchase) {
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    game_state["pets"]["Flame Drake"] = {{"level", 1}, {"bubble_boost_multiplier", 2.0}};
    game_state["rubies"] = 113'250 + 7;  // 10 + 20 + ... + 1,500
    // Exactly 100 pairs of draws are queued for 150 levels. They alternate between the two pets,
    // so each gets 50 boosts of 0.1, or 5.0 in all: 1 + 5 = 6 for the record without a multiplier
    // and 2 + 5 = 7 for the other.
    for (int i = 0; i < 100; ++i) {
        script_boost(i % 2, 0.1);
    }
    RubyPurchase purchase = buy_ruby_item("bubble_booster");
    EXPECT_EQ(game_state["bubble_booster_level"], 150);
    EXPECT_EQ(game_state["rubies"], 7);
    auto lines = std::count(purchase.message.begin(), purchase.message.end(), '\n');
    // Two line breaks come before the boost list, after the purchase and after the new level, and
    // one more stands before each of the 100 boost lines.
    EXPECT_EQ(lines, 2 + 100);
    // Adding 0.1 fifty times gathers rounding error, hence a tolerance instead of an exact match.
    EXPECT_NEAR(game_state["pets"]["Wave Spirit"]["bubble_boost_multiplier"].get<double>(), 6.0,
                1e-9);
    EXPECT_NEAR(game_state["pets"]["Flame Drake"]["bubble_boost_multiplier"].get<double>(), 7.0,
                1e-9);
    EXPECT_EQ(speech->texts().back(), "Purchased 150 Bubble Booster levels for 113250 rubies!");
}

TEST_F(RubyShopTest, OtherItemsRaiseTheirLevelOnly) {
    struct Case {
        const char* key;
        const char* level_key;
        std::int64_t rubies, level;
        std::int64_t new_level, rubies_left;
        const char* message;
    };
    // The last row starts at level 3, so its first level costs 200. The total paid and the
    // 15,039,528,607 left add up to the full balance, which a rounded or overflowed sum would
    // miss.
    const Case cases[] = {
        {"quest_enhancer", "quest_enhancer_level", 150, 0, 2, 0,
         "Purchased 2 Quest Enhancer levels for 150 rubies!\nNew level: 2"},
        {"treasure_finder", "treasure_chance", 75, 1, 2, 25,
         "Purchased 1 Treasure Finder level for 50 rubies!\nNew level: 2"},
        {"quest_enhancer", "quest_enhancer_level", MAX_RUBIES, 3, 607'400'099, 15'039'528'607,
         "Purchased 607400096 Quest Enhancer levels for 9223372021815247200 rubies!\n"
         "New level: 607400099"},
    };
    for (const auto& c : cases) {
        // An arbitrary marker that no recalculation would produce here, so a needless update of
        // the rate is noticed.
        game_state["bubbles_per_second"] = 42.0;
        game_state["rubies"] = c.rubies;
        game_state[c.level_key] = c.level;
        RubyPurchase purchase = buy_ruby_item(c.key);
        EXPECT_EQ(purchase.message, c.message);
        EXPECT_EQ(game_state[c.level_key], c.new_level);
        EXPECT_EQ(game_state["rubies"], c.rubies_left);
        EXPECT_EQ(game_state["bubbles_per_second"], 42.0) << "the rate is left alone";
    }
    // The save count runs on across the rows, one save per purchase.
    EXPECT_EQ(saves->auto_saves, 3);
}

}  // namespace
}  // namespace glimmerfen
