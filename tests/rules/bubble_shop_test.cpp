/*
 * Pins down the bubble shop's prices, its purchases and what they say, play and save. The price
 * functions are tested first on plain numbers, then the buy functions on the global game_state,
 * which each fixture test starts from its initial values. Speech, sound and saves go to recording
 * doubles that add up over a test, so later checks count earlier purchases too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/shops/bubble_shop.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// Each price is computed from the previous truncated one, not from the first price. The numbers
// fit a factor of 1.15: 57 gives 65.55, so 65, and 65 gives 74.75, so 74.
TEST(UpgradePrice, GrowsByTruncatedDoublePrecisionProducts) {
    struct Case {
        const char* upgrade;
        std::vector<std::int64_t> prices;
    };
    // Rounding, or exact integer arithmetic, would break the rows where the double product falls
    // just below a whole number, such as 200 to 229 instead of 230.
    const Case cases[] = {
        {"Auto Popper", {50, 57, 65, 74, 85, 97, 111, 127, 146, 167, 192}},
        {"Bubble Blaster", {200, 229, 263, 302}},
        {"Foam Factory", {500, 575, 661, 760}},
        {"Cosmic Bubbler", {25000, 28749, 33061}},  // 28,750 on paper
        {"Infinity Engine", {50000, 57499, 66123}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 1; i < c.prices.size(); ++i) {
            EXPECT_EQ(grow_upgrade_price(c.prices[i - 1]), c.prices[i])
                << c.upgrade << " step " << i;
        }
    }
}

TEST(UpgradePrice, PricesThatNoLongerGrowOrAreNotPositiveEndTheCount) {
    // A damaged save can hold tiny or zero prices; Buy Max must answer, not spin.
    AffordableUnits stuck = max_affordable_units(1'000'000'000'000, 5);
    // A price of 5 grows to 5.75 and is cut back to 5, so it stays there for good. The count is
    // then the budget divided by the price, 10^12 / 5, far too many units to step through one at a
    // time.
    EXPECT_EQ(stuck.count, 200'000'000'000);
    EXPECT_EQ(stuck.total, 1'000'000'000'000);
    EXPECT_EQ(stuck.next_price, 5);
    // A price of zero would allow endless units; the answer is none, and the same goes for a
    // negative price.
    AffordableUnits free = max_affordable_units(100, 0);
    EXPECT_EQ(free.count, 0);
    EXPECT_EQ(max_affordable_units(100, -3).count, 0);
}

TEST(UpgradePrice, MaxAffordableBuysOneByOneAtGrowingPrices) {
    struct Case {
        std::int64_t budget, price;
        std::int64_t count, total, next_price;
    };
    // With 1000 bubbles the ten prices from 50 to 167 add up to 979, and the 21 left over don't
    // reach the next price, 192. When nothing can be bought, next_price is the price passed in.
    const Case cases[] = {
        {1000, 50, 10, 979, 192}, {50, 50, 1, 50, 57},
        {49, 50, 0, 0, 50},       {106, 50, 1, 50, 57},  // 50 + 57 is one bubble short
        {107, 50, 2, 107, 65},    {107'499, 50'000, 2, 107'499, 66'123},
    };
    for (const auto& c : cases) {
        AffordableUnits units = max_affordable_units(c.budget, c.price);
        EXPECT_EQ(units.count, c.count) << c.budget << " at " << c.price;
        EXPECT_EQ(units.total, c.total) << c.budget << " at " << c.price;
        EXPECT_EQ(units.next_price, c.next_price) << c.budget << " at " << c.price;
    }
}

class BubbleShopTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    // Refers into the live game_state, so a value needed after the state is replaced must be
    // copied first, as TenSingleBuysEqualOneBuyMax does.
    static const Json& upgrade(const char* name) { return game_state["upgrades"][name]; }
};

TEST_F(BubbleShopTest, TheNineUpgradesTheirPricesAndBoosts) {
    struct Row {
        const char* name;
        std::int64_t cost;
        double boost;
    };
    const Row rows[] = {
        {"Auto Popper", 50, 1},          {"Bubble Blaster", 200, 3},
        {"Foam Factory", 500, 5},        {"Mega Bubbler", 1000, 8},
        {"Bubble Storm", 2500, 12},      {"Quantum Popper", 5000, 20},
        {"Bubble Reactor", 10000, 35},   {"Cosmic Bubbler", 25000, 60},
        {"Infinity Engine", 50000, 100},
    };
    const Json& upgrades = game_state["upgrades"];
    // Stops the test on a size mismatch, since the loop below advances the iterator once per row
    // without checking for the end.
    ASSERT_EQ(upgrades.size(), std::size(rows));
    auto it = upgrades.begin();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The order counts as well: sorted by name, Bubble Reactor would come third, where Foam
        // Factory is expected.
        EXPECT_EQ(it.key(), row.name);
        EXPECT_EQ((*it)["cost"], row.cost);
        EXPECT_DOUBLE_EQ((*it)["boost"].get<double>(), row.boost);
        EXPECT_EQ((*it)["owned"], 0);
        ++it;
    }
}

// One unit of each upgrade at exactly its price: the rate grows by the upgrade's boost.
TEST_F(BubbleShopTest, EachUpgradeAddsItsBoostToTheRate) {
    struct Row {
        const char* name;
        std::int64_t cost;
        double rate;
    };
    // The rate starts at 1, so each value is 1 plus the boost: Bubble Blaster gives 1 + 3 = 4.
    const Row rows[] = {
        {"Auto Popper", 50, 2},          {"Bubble Blaster", 200, 4},
        {"Foam Factory", 500, 6},        {"Mega Bubbler", 1000, 9},
        {"Bubble Storm", 2500, 13},      {"Quantum Popper", 5000, 21},
        {"Bubble Reactor", 10000, 36},   {"Cosmic Bubbler", 25000, 61},
        {"Infinity Engine", 50000, 101},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts over for each row, or the boosts of the earlier rows would add to the rate.
        game_state = Json::object();
        initialize_game_state();
        // One bubble short must be refused; the exact price must then succeed and leave nothing.
        set_bubble_balance(row.cost - 1);
        EXPECT_FALSE(buy_one_upgrade(row.name).success);
        set_bubble_balance(row.cost);
        ASSERT_TRUE(buy_one_upgrade(row.name).success);
        EXPECT_EQ(get_bubble_balance(), 0);
        EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), row.rate);
    }
}

TEST_F(BubbleShopTest, MaxAffordableReadsTheBalance) {
    set_bubble_balance(1000);
    AffordableUnits units = calculate_max_affordable(upgrade("Auto Popper"));
    EXPECT_EQ(units.count, 10);
    EXPECT_EQ(units.total, 979);
}

TEST_F(BubbleShopTest, TenSingleBuysEqualOneBuyMax) {
    set_bubble_balance(1000);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(buy_one_upgrade("Auto Popper").success) << "buy " << i;
    }
    // A copy of the whole record, to compare with the one Buy Max leaves after the reset below.
    const Json singles = upgrade("Auto Popper");
    const std::int64_t balance_after_singles = get_bubble_balance();
    EXPECT_EQ(speech->lines.front(),
              (test::SpokenLine{"Purchased Auto Popper for 50 bubbles!", "narrator"}));
    EXPECT_EQ(speech->lines.back().text, "Purchased Auto Popper for 167 bubbles!");
    EXPECT_EQ(sound->calls, std::vector<std::string>(10, "cash"));
    EXPECT_EQ(saves->auto_saves, 10);

    game_state = Json::object();
    initialize_game_state();
    set_bubble_balance(1000);
    ShopOutcome bulk = buy_max_upgrade("Auto Popper");
    EXPECT_TRUE(bulk.success);
    EXPECT_EQ(speech->lines.back().text, "Purchased 10 Auto Popper upgrades for 979 bubbles!");
    EXPECT_EQ(upgrade("Auto Popper"), singles);
    EXPECT_EQ(upgrade("Auto Popper")["cost"], 192);
    EXPECT_EQ(upgrade("Auto Popper")["owned"], 10);
    EXPECT_EQ(get_bubble_balance(), balance_after_singles);
    // 1000 - 979 = 21 bubbles are left, and ten boosts of 1 on the starting rate of 1 make 11.
    EXPECT_EQ(game_state["bubble_count"], 21);
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 11.0);
    // The ten single buys saved once each and the bulk buy once in all; the counter is not reset
    // along with game_state.
    EXPECT_EQ(saves->auto_saves, 11);
}

TEST_F(BubbleShopTest, ABalanceEqualToThePriceBuysExactlyOne) {
    set_bubble_balance(50);
    buy_max_upgrade("Auto Popper");
    EXPECT_EQ(speech->texts().back(), "Purchased 1 Auto Popper upgrades for 50 bubbles!");
    EXPECT_EQ(get_bubble_balance(), 0);
    EXPECT_EQ(upgrade("Auto Popper")["cost"], 57);

    // The second unit costs the grown price, 57, so the balance again matches exactly and ends at
    // zero.
    set_bubble_balance(57);
    buy_one_upgrade("Auto Popper");
    EXPECT_EQ(speech->texts().back(), "Purchased Auto Popper for 57 bubbles!");
    EXPECT_EQ(get_bubble_balance(), 0);
    EXPECT_EQ(upgrade("Auto Popper")["owned"], 2);
}

TEST_F(BubbleShopTest, LargeAmountsAreSpokenWithSeparators) {
    // Two units cost 50,000 + 57,499 = 107,499. The remaining 42,501 is below the third price,
    // 66,123, but covers a Cosmic Bubbler.
    set_bubble_balance(150'000);
    buy_max_upgrade("Infinity Engine");
    EXPECT_EQ(speech->texts().back(), "Purchased 2 Infinity Engine upgrades for 107,499 bubbles!");
    EXPECT_EQ(get_bubble_balance(), 42'501);
    buy_one_upgrade("Cosmic Bubbler");
    EXPECT_EQ(speech->texts().back(), "Purchased Cosmic Bubbler for 25,000 bubbles!");
}

TEST_F(BubbleShopTest, RefusalsChangeNothingAndSayNothing) {
    struct Case {
        // A function pointer, so that both ways of buying go through the same checks.
        ShopOutcome (*buy)(const std::string&);
        const char* upgrade;
        std::int64_t balance;
        const char* message;
    };
    const Case cases[] = {
        {buy_max_upgrade, "Auto Popper", 49, "You can't afford any of this upgrade!"},
        {buy_one_upgrade, "Auto Popper", 49, "You need 50 bubbles but only have 49!"},
        {buy_one_upgrade, "Infinity Engine", 1234, "You need 50,000 bubbles but only have 1,234!"},
    };
    for (const auto& c : cases) {
        set_bubble_balance(c.balance);
        // Taken after the balance is set, so that any difference comes from the refused purchase.
        const Json before = game_state;
        ShopOutcome outcome = c.buy(c.upgrade);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.title, "Insufficient Bubbles");
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(game_state, before);
    }
    // Checked after the loop, which covers all the cases at once: a refusal reaches the caller
    // only through the returned title and message.
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(saves->auto_saves, 0);
}

}  // namespace
}  // namespace glimmerfen
