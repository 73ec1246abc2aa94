/*
 * Checks two sets of combat rules side by side: `original_logic`, for wandering battles, and
 * `combat`, for the dungeon. Both work from the `WEAPONS` catalogue but differ in how damage grows
 * with level and in which attacking elements they know. The catalogue and table tests need no
 * state. The `Combat` tests write weapons, levels and experience into the shared `game_state`,
 * call one rule, then check both the returned result and what the call left in `game_state`. Most
 * expected values are literals, so a changed constant in the rules fails here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/combat/combat.h"
#include "rules/combat/original_logic.h"
#include "rules/combat/weapon_catalogue.h"
#include "rules/state/game_state.h"
#include "rules/text/display_name.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Combat = test::RulesTest;

TEST(WeaponCatalogue, EveryRowHoldsItsKeyNameElementDamageAndPrice) {
    struct Row {
        const char* key;
        const char* shown;
        const char* element;
        std::int64_t base_damage;
        std::int64_t base_cost;
    };
    // The order of the rows matters, because row i is compared with `WEAPONS[i]`. A weapon added
    // to the catalogue needs a row at the same position here, and a column in the damage table of
    // the next test.
    const Row rows[] = {
        {"bubble_gun", "Bubble Gun", "water", 10, 50},
        {"slime_cannon", "Slime Cannon", "poison", 12, 100},
        {"flame_thrower", "Flame Thrower", "fire", 14, 150},
        {"ice_blaster", "Ice Blaster", "ice", 16, 200},
        {"lightning_rod", "Lightning Rod", "lightning", 18, 250},
        {"shadow_blade", "Shadow Blade", "shadow", 20, 300},
        {"wind_bow", "Wind Bow", "wind", 22, 350},
        {"light_staff", "Light Staff", "light", 24, 400},
        {"rock_launcher", "Rock Launcher", "earth", 26, 450},
        {"cosmic_ray", "Cosmic Ray", "cosmic", 28, 500},
    };
    // Fatal on purpose: the loop indexes `WEAPONS` by the row count, so a shorter catalogue would
    // be read past its end.
    ASSERT_EQ(std::size(WEAPONS), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(WEAPONS[i].key, row.key) << "catalogue order";
        // Compares addresses, not contents: the lookup must return the catalogue's own entry. This
        // also catches a key listed twice, since one of the two positions could not be the one
        // found.
        ASSERT_EQ(find_weapon(row.key), &WEAPONS[i]);
        EXPECT_EQ(display_name(row.key), row.shown);
        EXPECT_EQ(WEAPONS[i].element, row.element);
        EXPECT_EQ(WEAPONS[i].base_damage, row.base_damage);
        EXPECT_EQ(WEAPONS[i].base_cost, row.base_cost);
    }
    // An unknown key gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(find_weapon("golden_shovel"), nullptr);
}

// The two rules agree at level 1 and then drift apart. A lightning rod at level 5 does 18 x 1.2^4
// = 37.3, cut to 37, in wandering battles, but 18 x 5 = 90 in the dungeon. The flame thrower at
// level 2 shows that the fraction is dropped and not rounded: 14 x 1.2 = 16.8 gives 16.
TEST(WeaponDamage, BothRulesByLevelForTheWholeCatalogue) {
    // Wandering battles and the weapons list: base x 1.2^(level - 1), truncated.
    const std::int64_t grown[5][10] = {
        {10, 12, 14, 16, 18, 20, 22, 24, 26, 28}, {12, 14, 16, 19, 21, 24, 26, 28, 31, 33},
        {14, 17, 20, 23, 25, 28, 31, 34, 37, 40}, {17, 20, 24, 27, 31, 34, 38, 41, 44, 48},
        {20, 24, 29, 33, 37, 41, 45, 49, 53, 58},
    };
    // Levels count from 1, hence the `level - 1` when the table row is picked. The columns follow
    // catalogue order.
    for (std::int64_t level = 1; level <= 5; ++level) {
        for (std::size_t i = 0; i < std::size(WEAPONS); ++i) {
            SCOPED_TRACE(std::string(WEAPONS[i].key) + " level " + std::to_string(level));
            EXPECT_EQ(original_logic::get_weapon_damage(WEAPONS[i].key, level),
                      grown[level - 1][i]);
            EXPECT_EQ(combat::get_weapon_damage(WEAPONS[i].key, level),
                      WEAPONS[i].base_damage * level);
        }
    }
    // An unknown weapon does a flat 10 under both rules. Level 4 is used because it would show any
    // growth: a base of 10 would otherwise give 17 or 40.
    EXPECT_EQ(original_logic::get_weapon_damage("golden_shovel", 4), 10);
    EXPECT_EQ(combat::get_weapon_damage("golden_shovel", 4), 10);
}

// Every attacker against every defender, so a wrong, missing or extra multiplier in either table
// shows up. The wandering rules know only the first eight attacker rows.
TEST(ElementAdvantage, BothTablesMatchTheirRowsAndEveryOtherPairIsOne) {
    struct Listed {
        const char* attacker;
        const char* defender;
        double multiplier;
    };
    // Only pairs that differ from 1.0 are listed. A pair is directed: fire on ice is 2.0 while ice
    // on fire is 0.5, so each direction needs its own row.
    const Listed listed[] = {
        {"fire", "ice", 2.0},        {"fire", "earth", 1.5},       {"fire", "water", 0.5},
        {"ice", "fire", 0.5},        {"ice", "lightning", 1.5},    {"ice", "earth", 2.0},
        {"lightning", "ice", 0.5},   {"lightning", "wind", 1.5},   {"lightning", "water", 2.0},
        {"earth", "lightning", 1.5}, {"earth", "wind", 0.5},       {"earth", "fire", 2.0},
        {"wind", "earth", 2.0},      {"wind", "fire", 0.5},        {"wind", "lightning", 0.5},
        {"shadow", "fire", 1.2},     {"shadow", "ice", 1.2},       {"shadow", "lightning", 1.2},
        {"shadow", "earth", 1.2},    {"shadow", "wind", 1.2},      {"shadow", "light", 2.0},
        {"light", "shadow", 2.0},    {"light", "fire", 1.1},       {"light", "ice", 1.1},
        {"light", "lightning", 1.1}, {"light", "earth", 1.1},      {"light", "wind", 1.1},
        {"water", "fire", 2.0},      {"water", "earth", 1.5},      {"water", "lightning", 0.5},
        {"poison", "water", 1.5},    {"poison", "earth", 1.2},     {"poison", "light", 0.8},
        {"cosmic", "shadow", 1.8},   {"cosmic", "light", 1.8},     {"cosmic", "fire", 1.3},
        {"cosmic", "ice", 1.3},      {"cosmic", "lightning", 1.3}, {"cosmic", "earth", 1.3},
        {"cosmic", "wind", 1.3},
    };
    // Filters on the attacker alone. Water as a defender still counts in wandering battles, so
    // lightning on water is 2.0 under both rules while water on fire is 2.0 only in the dungeon.
    const std::vector<std::string> dungeon_only_attackers = {"water", "poison", "cosmic"};
    // Beyond the listed elements come names that must fall through to 1.0. `Fire` with a capital
    // shows that matching is case-sensitive: fire on ice is 2.0, Fire on ice is 1.0. The 14 names
    // make 196 pairs.
    const char* elements[] = {"fire",   "ice",     "lightning", "earth", "wind",
                              "shadow", "light",   "neutral",   "water", "poison",
                              "cosmic", "crystal", "",          "Fire"};
    for (const char* attacker : elements) {
        for (const char* defender : elements) {
            double expected = 1.0;
            for (const auto& row : listed) {
                // The conversion to `std::string` makes this compare text; `==` between two `const
                // char*` would compare addresses.
                if (std::string(row.attacker) == attacker &&
                    std::string(row.defender) == defender) {
                    expected = row.multiplier;
                }
            }
            const bool wandering_knows =
                std::find(dungeon_only_attackers.begin(), dungeon_only_attackers.end(), attacker) ==
                dungeon_only_attackers.end();
            SCOPED_TRACE(std::string(attacker) + " on " + defender);
            EXPECT_EQ(combat::get_element_advantage(attacker, defender), expected);
            EXPECT_EQ(original_logic::get_element_advantage(attacker, defender),
                      wandering_knows ? expected : 1.0);
        }
    }
}

// The multiplier is 1 + 0.3 x (level - 1), so level 4 gives 1.9. The comparison allows for
// rounding, because steps of 0.3 have no exact binary form.
TEST_F(Combat, TheMultiplierGrowsByThreeTenthsALevel) {
    const double expected[] = {1.0, 1.3, 1.6, 1.9, 2.2};
    for (int level = 1; level <= 5; ++level) {
        game_state["combat_level"] = level;
        EXPECT_DOUBLE_EQ(combat::get_combat_multiplier(), expected[level - 1]);
    }
    // A missing level counts as level 1. The loop left level 5 behind, so the key has to go before
    // this can be checked.
    game_state.erase("combat_level");
    EXPECT_EQ(combat::get_combat_multiplier(), 1.0);
}

// The choice looks at element advantage alone, never at damage. The bubble gun is the starting
// choice and a stored weapon replaces it only with a strictly higher advantage. Damage is then
// base x level x advantage: an ice blaster on earth gives 16 x 1 x 2.0 = 32.
TEST_F(Combat, DungeonDamageChoosesByStrictlyGreaterAdvantage) {
    const Json blaster = {{"ice_blaster", {{"level", 1}}}};
    struct Case {
        const char* what;
        Json weapons;
        const char* monster;
        std::int64_t damage;
        const char* weapon;
        double advantage;
        const char* stored;
    };
    // The ties show that damage plays no part. Against wind both weapons have 1.0 and the bubble
    // gun's 10 is kept over the blaster's 16. Against earth the blaster's 32 is kept over the wind
    // bow's 22 x 2.0 = 44, because the blaster is stored first.
    const Case cases[] = {
        {"water on fire; the ice blaster has 0.5", blaster, "fire", 20, "Bubble Gun", 2.0,
         R"({"ice_blaster":{"level":1},"bubble_gun":{"level":1}})"},
        {"water on earth is only 1.5", blaster, "earth", 32, "Ice Blaster", 2.0,
         R"({"ice_blaster":{"level":1},"bubble_gun":{"level":1}})"},
        {"a tie keeps the bubble gun", blaster, "wind", 10, "Bubble Gun", 1.0,
         R"({"ice_blaster":{"level":1},"bubble_gun":{"level":1}})"},
        {"a tie keeps the bubble gun when it is stored first",
         {{"bubble_gun", {{"level", 1}}}, {"ice_blaster", {{"level", 1}}}},
         "wind",
         10,
         "Bubble Gun",
         1.0,
         R"({"bubble_gun":{"level":1},"ice_blaster":{"level":1}})"},
        {"two weapons tied at 2.0: the earlier one",
         {{"ice_blaster", {{"level", 1}}}, {"wind_bow", {{"level", 1}}}},
         "earth",
         32,
         "Ice Blaster",
         2.0,
         R"({"ice_blaster":{"level":1},"wind_bow":{"level":1},"bubble_gun":{"level":1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole map, since the call adds a bubble gun entry to a non-empty one and
        // that entry must not reach the next case.
        game_state["weapons"] = c.weapons;
        auto result = combat::calculate_dungeon_damage(c.monster);
        EXPECT_EQ(result.total_damage, c.damage);
        EXPECT_EQ(result.selected_weapon, c.weapon);
        EXPECT_EQ(result.advantage, c.advantage);
        // Compared as text so that the key order is checked too: a missing bubble gun is appended
        // at the end, one already present stays where it was. The order matters because it settles
        // ties between stored weapons.
        EXPECT_EQ(game_state["weapons"].dump(), c.stored);
    }
}

TEST_F(Combat, DungeonDamageUsesTheLevelAndKeepsTheBubbleGunInItsPlace) {
    game_state["weapons"] = {{"bubble_gun", {{"level", 1}}},
                             {"lightning_rod", {{"level", 3}}},
                             {"golden_shovel", {{"level", 9}}}};
    // The separate key disagrees with the stored level 1 and wins: the call writes 4 into the
    // existing map entry. The unknown golden shovel is passed over but stays in the map.
    game_state["bubble_gun_level"] = 4;
    auto result = combat::calculate_dungeon_damage("water");
    EXPECT_EQ(result.selected_weapon, "Lightning Rod");
    EXPECT_EQ(result.total_damage, 18 * 3 * 2);
    EXPECT_EQ(
        game_state["weapons"].dump(),
        R"({"bubble_gun":{"level":4},"lightning_rod":{"level":3},"golden_shovel":{"level":9}})");

    // Against fire the bubble gun wins at its own level: 10 x 4 x 2.0.
    EXPECT_EQ(combat::calculate_dungeon_damage("fire").total_damage, 80);
}

TEST_F(Combat, WithoutWeaponsTheDungeonLendsABubbleGunAndStoresNothing) {
    // The null value stands for a record without the `weapons` key, the other for a map that is
    // present but empty. Neither may gain a bubble gun entry, unlike a map that already holds some
    // weapon.
    for (Json weapons : {Json(), Json::object()}) {
        game_state = Json::object();
        if (!weapons.is_null()) {
            game_state["weapons"] = weapons;
        }
        game_state["bubble_gun_level"] = 2;
        auto result = combat::calculate_dungeon_damage("fire");
        EXPECT_EQ(result.total_damage, 40);
        EXPECT_EQ(result.selected_weapon, "Bubble Gun");
        // Has to come before any `game_state["weapons"]`, because indexing a missing key would
        // create it. The guard below exists for the same reason.
        EXPECT_EQ(game_state.contains("weapons"), !weapons.is_null());
        if (!weapons.is_null()) {
            EXPECT_TRUE(game_state["weapons"].empty());
        }
    }
}

TEST_F(Combat, TheStoredBubbleGunLevelCountsWhenItsOwnKeyIsMissing) {
    // A loaded save carries the weapons map but not `bubble_gun_level`.
    game_state["weapons"] = {{"bubble_gun", {{"level", 4}}}, {"wind_bow", {{"level", 1}}}};
    auto result = combat::calculate_dungeon_damage("fire");
    // 10 x 4 x 2.0. Falling back to level 1 would give 20 and could also overwrite the saved
    // level, which the next check rules out.
    EXPECT_EQ(result.total_damage, 80);
    EXPECT_EQ(game_state["weapons"]["bubble_gun"]["level"], 4);
}

// Unlike the dungeon choice, this one weighs truncated damage times the wandering advantage and
// takes the highest product. On a tie the weapon stored earlier stays, and an empty map gives the
// bubble gun.
TEST_F(Combat, SelectBestWeaponWeighsLevelsAndElements) {
    struct Case {
        Json weapons;
        const char* enemy;
        const char* best;
    };
    // The cosmic ray case also proves which element table is used: with the dungeon's 1.3 against
    // ice it would score 36.4 and beat the flame thrower's 28.
    const Case cases[] = {
        {{{"bubble_gun", {{"level", 1}}}}, "fire", "bubble_gun"},
        {Json::object(), "shadow", "bubble_gun"},
        // 16 x 1.2^4 = 33 against 14 x 2.0 = 28
        {{{"flame_thrower", {{"level", 1}}}, {"ice_blaster", {{"level", 5}}}},
         "ice",
         "ice_blaster"},
        {{{"flame_thrower", {{"level", 1}}}, {"ice_blaster", {{"level", 1}}}},
         "ice",
         "flame_thrower"},
        // Unknown keys are skipped.
        {{{"golden_shovel", {{"level", 99}}}, {"slime_cannon", {{"level", 1}}}},
         "water",
         "slime_cannon"},
        // A bubble gun levelled to 3 (14) beats a slime cannon at level 1 (12).
        {{{"bubble_gun", {{"level", 3}}}, {"slime_cannon", {{"level", 1}}}}, "wind", "bubble_gun"},
        // Real ties: 12 and 12, then 20 and 20 (12 x 1.2^3 = 20.7 against 20), then 14 x 2.0
        // against 28 x 1.0.
        {{{"bubble_gun", {{"level", 2}}}, {"slime_cannon", {{"level", 1}}}}, "wind", "bubble_gun"},
        {{{"slime_cannon", {{"level", 4}}}, {"shadow_blade", {{"level", 1}}}},
         "water",
         "slime_cannon"},
        {{{"flame_thrower", {{"level", 1}}}, {"cosmic_ray", {{"level", 1}}}},
         "ice",
         "flame_thrower"},
        // Water on fire is not in this table: the slime cannon's 12 beats the bubble gun's 10.
        {{{"bubble_gun", {{"level", 1}}}, {"slime_cannon", {{"level", 1}}}},
         "fire",
         "slime_cannon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapons.dump() + " against " + c.enemy);
        EXPECT_EQ(original_logic::select_best_weapon(c.enemy, c.weapons), c.best);
    }
}

// A level costs 100 x the current level, and reaching the cost exactly is enough: at level 2, 190
// + 10 = 200 gives level 3 with 0 left. The surplus is carried over but not spent again: 1000 at
// level 1 leaves 900 at level 2, although the next level costs only 200.
TEST_F(Combat, ExperienceRaisesAtMostOneLevelACall) {
    struct Case {
        Json level;
        Json xp;
        std::int64_t amount;
        bool rose;
        std::int64_t level_after;
        std::int64_t xp_after;
    };
    const Case cases[] = {
        {1, 95, 10, true, 2, 5},  {1, 85, 10, false, 1, 95},  {Json(), Json(), 10, false, 1, 10},
        {2, 190, 10, true, 3, 0}, {1, 0, 1000, true, 2, 900},
    };
    for (const auto& c : cases) {
        // Starts from an empty record so that a null in the table really means an absent key,
        // which counts as level 1 and no experience.
        game_state = Json::object();
        if (!c.level.is_null()) {
            game_state["combat_level"] = c.level;
        }
        if (!c.xp.is_null()) {
            game_state["combat_xp"] = c.xp;
        }
        EXPECT_EQ(combat::gain_combat_xp(c.amount), c.rose);
        // Read with a default, since a call that raises no level need not have stored one.
        EXPECT_EQ(get_int("combat_level", 1), c.level_after);
        EXPECT_EQ(game_state["combat_xp"], c.xp_after);
    }
}

}  // namespace
}  // namespace glimmerfen
