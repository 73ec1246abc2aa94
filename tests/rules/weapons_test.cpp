/*
 * Checks weapon prices, the reading of stored levels, the owned list and upgrades. The levels live
 * in the weapons map of game_state, but the bubble gun also has a key of its own,
 * bubble_gun_level, which takes precedence over its map entry. Several cases exist to keep those
 * two in step: reading, listing and upgrading must agree on one level. Upgrades spend the diamonds
 * in game_state level by level until the next price is too high.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "rules/combat/weapon_catalogue.h"
#include "rules/combat/weapons.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Weapons = test::RulesTest;

// Columns follow the order of the catalogue. A price grows by about 15 percent a level and is that
// of leaving the given level: 57, 66, 76 for the first weapon.
TEST(WeaponCost, PricesByLevelForTheWholeCatalogue) {
    struct Row {
        std::int64_t level;
        std::int64_t prices[10];
    };
    const Row rows[] = {
        {1, {57, 114, 172, 229, 287, 345, 402, 459, 517, 575}},
        {2, {66, 132, 198, 264, 330, 396, 462, 528, 595, 661}},
        {3, {76, 152, 228, 304, 380, 456, 532, 608, 684, 760}},
        {5, {100, 201, 301, 402, 502, 603, 703, 804, 905, 1005}},
    };
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < std::size(WEAPONS); ++i) {
            SCOPED_TRACE(std::string(WEAPONS[i].key) + " level " + std::to_string(row.level));
            EXPECT_EQ(get_weapon_cost(WEAPONS[i].key, row.level), row.prices[i]);
        }
    }
    // An unknown key costs 0, so a price of 0 must not be taken for an affordable upgrade.
    EXPECT_EQ(get_weapon_cost("golden_shovel", 1), 0);
    // A price too large for 64 bits is held at the maximum instead of wrapping to a small or
    // negative number.
    EXPECT_EQ(get_weapon_cost("bubble_gun", 100000), std::numeric_limits<std::int64_t>::max());
}

TEST_F(Weapons, TheBubbleGunLevelHasOneReader) {
    // A null in either column means that the key is not stored at all.
    struct Case {
        Json own_key;
        Json stored;
        std::int64_t level;
    };
    const Case cases[] = {
        {Json(), Json(), 1}, {Json(), 4, 4},  // a loaded save: only the map carries it
        {2, 4, 2},                            // the key, when present, is the level
        {Json(), 0, 1},                       // a damaged entry reads as level 1
        {-3, Json(), 1},
    };
    for (const auto& c : cases) {
        game_state = Json::object();
        game_state["weapons"] = Json::object();
        if (!c.own_key.is_null()) {
            game_state["bubble_gun_level"] = c.own_key;
        }
        if (!c.stored.is_null()) {
            game_state["weapons"]["bubble_gun"] = {{"level", c.stored}};
        }
        EXPECT_EQ(bubble_gun_level(), c.level) << game_state.dump();
        // The general reader must give the gun the same level as its own reader, or list and
        // battle could disagree.
        EXPECT_EQ(weapon_level("bubble_gun"), c.level);
    }
}

TEST_F(Weapons, TheListShowsOwnedCatalogueWeaponsInPurchaseOrder) {
    // Only owned weapons are listed; the gun gets no row of its own accord.
    game_state["weapons"] = {{"ice_blaster", {{"level", 1}}}};
    auto rows = list_owned_weapons();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, "ice_blaster");
    EXPECT_EQ(game_state["weapons"].size(), 1u) << "listing adds no bubble gun";

    // The shovel is not in the catalogue and is skipped. The other two keep the order in which
    // they were stored.
    game_state["weapons"] = {{"wind_bow", {{"level", 2}}},
                             {"golden_shovel", {{"level", 1}}},
                             {"bubble_gun", {{"level", 1}}}};
    // Deliberately different from the stored level 1: the list must show 4, with its damage of 17
    // and price of 87.
    game_state["bubble_gun_level"] = 4;
    rows = list_owned_weapons();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "wind_bow");
    EXPECT_EQ(rows[0].element, "Wind");
    EXPECT_EQ(rows[0].damage, 26);
    EXPECT_EQ(rows[0].upgrade_cost, 462);
    EXPECT_EQ(rows[1].key, "bubble_gun");
    EXPECT_EQ(rows[1].level, 4);
    EXPECT_EQ(rows[1].element, "Water");
    EXPECT_EQ(rows[1].damage, 17);
    EXPECT_EQ(rows[1].upgrade_cost, 87);
    EXPECT_EQ(game_state["weapons"]["bubble_gun"]["level"], 4) << "the stored entry follows";
}

// With no bubble_gun_level present, the map entry is the only record of the level. Falling back to
// 1 and writing that into the entry would lose three paid levels.
TEST_F(Weapons, ALoadedBubbleGunKeepsItsPaidLevel) {
    game_state["weapons"] = {{"bubble_gun", {{"level", 4}}}};
    auto rows = list_owned_weapons();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].level, 4);
    EXPECT_EQ(rows[0].upgrade_cost, 87);
    EXPECT_EQ(game_state["weapons"]["bubble_gun"]["level"], 4);
}

TEST_F(Weapons, AnUpgradeBuysEveryLevelTheDiamondsPayFor) {
    struct Case {
        std::int64_t diamonds;
        std::int64_t gained;
        std::int64_t spent;
        const char* spoken;
    };
    // 57 + 66 = 123 leaves 27 of 150, too little for the next 76. Exactly 57 is enough for one
    // level, and 56 buys nothing and says nothing.
    const Case cases[] = {
        {150, 2, 123, "Upgraded Bubble Gun 2 levels to level 3! New damage: 14"},
        {57, 1, 57, "Upgraded Bubble Gun 1 level to level 2! New damage: 12"},
        {56, 0, 0, ""},
    };
    for (const auto& c : cases) {
        game_state = Json::object();
        game_state["weapons"] = {{"bubble_gun", {{"level", 1}}}};
        game_state["diamonds"] = c.diamonds;
        auto upgrade = upgrade_weapon("bubble_gun");
        EXPECT_EQ(upgrade.levels_gained, c.gained);
        EXPECT_EQ(upgrade.diamonds_spent, c.spent);
        EXPECT_EQ(upgrade.announcement, c.spoken);
        EXPECT_EQ(get_int("diamonds", 0), c.diamonds - c.spent);
        EXPECT_EQ(game_state["weapons"]["bubble_gun"]["level"], 1 + c.gained);
        // An upgrade writes both places. If only the map changed, an older bubble_gun_level would
        // hide the new level.
        EXPECT_EQ(get_int("bubble_gun_level", 1), 1 + c.gained);
    }
}

TEST_F(Weapons, OtherWeaponsLeaveTheBubbleGunAlone) {
    game_state["weapons"] = {{"slime_cannon", {{"level", 1}}}};
    game_state["diamonds"] = 300;
    auto upgrade = upgrade_weapon("slime_cannon");
    EXPECT_EQ(upgrade.levels_gained, 2);  // 114 + 132
    EXPECT_EQ(upgrade.announcement, "Upgraded Slime Cannon 2 levels to level 3! New damage: 17");
    // 300 - 114 - 132 = 54, below the next price of 152.
    EXPECT_EQ(get_int("diamonds", 0), 54);
    EXPECT_FALSE(game_state.contains("bubble_gun_level"));
    EXPECT_EQ(game_state["weapons"].dump(), R"({"slime_cannon":{"level":3}})");
}

TEST_F(Weapons, DamagedLevelsAndUnknownKeysNeverLoop) {
    game_state["diamonds"] = std::numeric_limits<std::int64_t>::max();
    game_state["weapons"] = {{"golden_shovel", {{"level", 1}}}, {"wind_bow", {{"level", -40}}}};
    // The shovel is in the weapons map but has no catalogue price, so buying while it is
    // affordable would never end.
    EXPECT_EQ(upgrade_weapon("golden_shovel").levels_gained, 0);
    EXPECT_EQ(upgrade_weapon("flame_thrower").levels_gained, 0) << "not owned";
    // Read with a floor of 1, so the price starts at 402 and grows until the balance runs out.
    auto upgrade = upgrade_weapon("wind_bow");
    EXPECT_GT(upgrade.levels_gained, 0);
    // The default of -1 makes a missing diamonds entry fail here as well as an overspent one.
    EXPECT_GE(get_int("diamonds", -1), 0);
    // Counted from the floor of 1, not from the stored -40, so an upgrade also repairs the damaged
    // entry.
    EXPECT_EQ(game_state["weapons"]["wind_bow"]["level"], 1 + upgrade.levels_gained);
}

}  // namespace
}  // namespace glimmerfen
