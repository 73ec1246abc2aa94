#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/combat.h"
#include "rules/game_state.h"
#include "rules/original_logic.h"
#include "rules/weapon_catalogue.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Combat = test::RulesTest;

TEST(WeaponCatalogue, EveryWeaponHasAnElementBothTablesKnowOrTheDungeonOnlyOnes) {
    const std::vector<std::string> keys = {
        "bubble_gun",   "slime_cannon", "flame_thrower", "ice_blaster",   "lightning_rod",
        "shadow_blade", "wind_bow",     "light_staff",   "rock_launcher", "cosmic_ray"};
    ASSERT_EQ(std::size(WEAPONS), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(WEAPONS[i].key, keys[i]);
        EXPECT_EQ(find_weapon(keys[i]), &WEAPONS[i]);
        EXPECT_EQ(WEAPONS[i].base_damage, 10 + 2 * static_cast<std::int64_t>(i));
        EXPECT_EQ(WEAPONS[i].base_cost, 50 * (static_cast<std::int64_t>(i) + 1));
    }
    EXPECT_EQ(find_weapon("golden_shovel"), nullptr);
}

TEST(WeaponDamage, BothRulesByLevelForTheWholeCatalogue) {
    // Wandering battles and the weapons list: base x 1.2^(level - 1), truncated.
    const std::int64_t grown[5][10] = {
        {10, 12, 14, 16, 18, 20, 22, 24, 26, 28}, {12, 14, 16, 19, 21, 24, 26, 28, 31, 33},
        {14, 17, 20, 23, 25, 28, 31, 34, 37, 40}, {17, 20, 24, 27, 31, 34, 38, 41, 44, 48},
        {20, 24, 29, 33, 37, 41, 45, 49, 53, 58},
    };
    for (std::int64_t level = 1; level <= 5; ++level) {
        for (std::size_t i = 0; i < std::size(WEAPONS); ++i) {
            SCOPED_TRACE(std::string(WEAPONS[i].key) + " level " + std::to_string(level));
            EXPECT_EQ(original_logic::get_weapon_damage(WEAPONS[i].key, level),
                      grown[level - 1][i]);
            EXPECT_EQ(combat::get_weapon_damage(WEAPONS[i].key, level),
                      WEAPONS[i].base_damage * level);
        }
    }
    EXPECT_EQ(original_logic::get_weapon_damage("golden_shovel", 4), 10);
    EXPECT_EQ(combat::get_weapon_damage("golden_shovel", 4), 10);
}

TEST(ElementAdvantage, TheWanderingTableKnowsOnlyItsEightAttackers) {
    struct Case {
        const char* attacker;
        const char* defender;
        double dungeon;
        double wandering;
    };
    const Case cases[] = {
        {"cosmic", "shadow", 1.8, 1.0}, {"water", "fire", 2.0, 1.0},
        {"poison", "water", 1.5, 1.0},  {"water", "water", 1.0, 1.0},
        {"fire", "ice", 2.0, 2.0},      {"lightning", "water", 2.0, 2.0},
        {"shadow", "light", 2.0, 2.0},  {"light", "wind", 1.1, 1.1},
        {"ice", "water", 1.0, 1.0},     {"neutral", "fire", 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attacker) + " on " + c.defender);
        EXPECT_EQ(combat::get_element_advantage(c.attacker, c.defender), c.dungeon);
        EXPECT_EQ(original_logic::get_element_advantage(c.attacker, c.defender), c.wandering);
    }
}

TEST_F(Combat, TheMultiplierGrowsByThreeTenthsALevel) {
    const double expected[] = {1.0, 1.3, 1.6, 1.9, 2.2};
    for (int level = 1; level <= 5; ++level) {
        game_state["combat_level"] = level;
        EXPECT_DOUBLE_EQ(combat::get_combat_multiplier(), expected[level - 1]);
    }
    game_state.erase("combat_level");
    EXPECT_EQ(combat::get_combat_multiplier(), 1.0);
}

TEST_F(Combat, DungeonDamageChoosesByStrictlyGreaterAdvantage) {
    struct Case {
        const char* monster;
        std::int64_t damage;
        const char* weapon;
        double advantage;
    };
    const Case cases[] = {
        {"fire", 20, "Bubble Gun", 2.0},    // water on fire; the ice blaster has 0.5
        {"earth", 32, "Ice Blaster", 2.0},  // water on earth is only 1.5
        {"wind", 10, "Bubble Gun", 1.0},    // a tie keeps the bubble gun
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monster);
        game_state["weapons"] = {{"ice_blaster", {{"level", 1}}}};
        auto result = combat::calculate_dungeon_damage(c.monster);
        EXPECT_EQ(result.total_damage, c.damage);
        EXPECT_EQ(result.selected_weapon, c.weapon);
        EXPECT_EQ(result.advantage, c.advantage);
        EXPECT_EQ(game_state["weapons"].dump(),
                  R"({"ice_blaster":{"level":1},"bubble_gun":{"level":1}})");
    }
}

TEST_F(Combat, DungeonDamageUsesTheLevelAndKeepsTheBubbleGunInItsPlace) {
    game_state["weapons"] = {{"bubble_gun", {{"level", 1}}},
                             {"lightning_rod", {{"level", 3}}},
                             {"golden_shovel", {{"level", 9}}}};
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
    for (Json weapons : {Json(), Json::object()}) {
        game_state = Json::object();
        if (!weapons.is_null()) {
            game_state["weapons"] = weapons;
        }
        game_state["bubble_gun_level"] = 2;
        auto result = combat::calculate_dungeon_damage("fire");
        EXPECT_EQ(result.total_damage, 40);
        EXPECT_EQ(result.selected_weapon, "Bubble Gun");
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
    EXPECT_EQ(result.total_damage, 80);
    EXPECT_EQ(game_state["weapons"]["bubble_gun"]["level"], 4);
}

TEST_F(Combat, SelectBestWeaponWeighsLevelsAndElements) {
    struct Case {
        Json weapons;
        const char* enemy;
        const char* best;
    };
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
        // Ties keep the earlier weapon; unknown keys are skipped.
        {{{"golden_shovel", {{"level", 99}}}, {"slime_cannon", {{"level", 1}}}},
         "water",
         "slime_cannon"},
        // A bubble gun levelled to 3 (14) beats a slime cannon at level 1 (12).
        {{{"bubble_gun", {{"level", 3}}}, {"slime_cannon", {{"level", 1}}}}, "wind", "bubble_gun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapons.dump() + " against " + c.enemy);
        EXPECT_EQ(original_logic::select_best_weapon(c.enemy, c.weapons), c.best);
    }
}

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
        game_state = Json::object();
        if (!c.level.is_null()) {
            game_state["combat_level"] = c.level;
        }
        if (!c.xp.is_null()) {
            game_state["combat_xp"] = c.xp;
        }
        EXPECT_EQ(combat::gain_combat_xp(c.amount), c.rose);
        EXPECT_EQ(get_int("combat_level", 1), c.level_after);
        EXPECT_EQ(game_state["combat_xp"], c.xp_after);
    }
}

}  // namespace
}  // namespace glimmerfen
