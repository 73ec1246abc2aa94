/*
 * Fixes the pet catalogue and the formulas built on it. The catalogue tests check its order,
 * prices and base values, and the level test scales those values up. The boost test then puts
 * owned pets into game_state and checks the income factor that calculate_pet_boost makes from
 * their catalogue boost and personal multiplier. A change to one base value therefore shows up in
 * the catalogue table and may also shift the worked numbers further down.
 */
#include <gtest/gtest.h>

#include <set>

#include "rules/economy/pets.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// The order of the catalogue is part of the rule: an element's common pet stands at an even index
// and its legendary one directly after it.
TEST(PetCatalogue, SevenElementsEachWithOneCommonAndOneLegendary) {
    auto pets = base_pet_stats();
    // Has to stop the test on a mismatch, because the loop reads pets[i + 1] and would run past
    // the end of a list with an odd size.
    ASSERT_EQ(pets.size(), 14u);
    std::set<std::string_view> elements;
    for (std::size_t i = 0; i < pets.size(); i += 2) {
        EXPECT_EQ(pets[i].element, pets[i + 1].element);
        EXPECT_EQ(pets[i].rarity, "common");
        EXPECT_EQ(pets[i].cost, 25);
        EXPECT_EQ(pets[i + 1].rarity, "legendary");
        EXPECT_EQ(pets[i + 1].cost, 100);
        elements.insert(pets[i].element);
    }
    // Each pair adds one element, so seven distinct entries from seven pairs mean that no element
    // appears twice.
    EXPECT_EQ(elements.size(), 7u);
    EXPECT_EQ(pets.front().name, "Wave Spirit");
    EXPECT_EQ(pets.back().name, "Storm Phoenix");
}

TEST(PetCatalogue, EveryPetsBaseValues) {
    struct Row {
        const char* name;
        const char* element;
        const char* rarity;
        std::int64_t strength, defense, speed, luck, hp;
        double boost;
        std::int64_t cost;
    };
    // The rows stand in catalogue order, since they are compared by index and not looked up by
    // name.
    const Row rows[] = {
        {"Wave Spirit", "water", "common", 25, 30, 35, 25, 100, 2, 25},
        {"Aqua Guardian", "water", "legendary", 70, 80, 75, 70, 250, 6, 100},
        {"Flame Drake", "fire", "common", 40, 20, 30, 25, 90, 2.5, 25},
        {"Inferno Phoenix", "fire", "legendary", 95, 60, 80, 70, 220, 6.5, 100},
        {"Stone Golem", "earth", "common", 30, 45, 15, 20, 130, 3, 25},
        {"Terra Titan", "earth", "legendary", 75, 100, 50, 65, 300, 7, 100},
        {"Thunder Beast", "lightning", "common", 35, 25, 40, 30, 95, 2.2, 25},
        {"Storm Dragon", "lightning", "legendary", 85, 70, 90, 80, 240, 6.2, 100},
        {"Shadow Stalker", "shadow", "common", 38, 28, 45, 35, 85, 3.5, 25},
        {"Void Reaper", "shadow", "legendary", 90, 75, 95, 85, 230, 7.5, 100},
        {"Light Sprite", "light", "common", 32, 35, 38, 40, 100, 2.8, 25},
        {"Radiant Seraph", "light", "legendary", 80, 85, 85, 90, 260, 6.8, 100},
        {"Wind Wisp", "wind", "common", 22, 20, 50, 30, 80, 1.8, 25},
        {"Storm Phoenix", "wind", "legendary", 65, 65, 100, 75, 210, 5, 100},
    };
    auto pets = base_pet_stats();
    // Guards the indexing below: with fewer pets than rows, pets[i] would read past the end.
    ASSERT_EQ(pets.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const BasePetStats& pet = pets[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pet.name, row.name);
        EXPECT_EQ(pet.element, row.element);
        EXPECT_EQ(pet.rarity, row.rarity);
        EXPECT_EQ(pet.strength, row.strength);
        EXPECT_EQ(pet.defense, row.defense);
        EXPECT_EQ(pet.speed, row.speed);
        EXPECT_EQ(pet.luck, row.luck);
        EXPECT_EQ(pet.hp, row.hp);
        EXPECT_DOUBLE_EQ(pet.baseBubbleBoost, row.boost);
        EXPECT_EQ(pet.cost, row.cost);
        // What the rules read: the stats at level 1 are the base values.
        PetStats stats = calculate_pet_stats(row.name, 1);
        // Level 1 adds nothing, so rounding leaves the base values untouched. Damage has no column
        // of its own in the catalogue; it is the strength.
        EXPECT_EQ(stats.strength, row.strength);
        EXPECT_EQ(stats.defense, row.defense);
        EXPECT_EQ(stats.speed, row.speed);
        EXPECT_EQ(stats.luck, row.luck);
        EXPECT_EQ(stats.maxHp, row.hp);
        EXPECT_EQ(stats.damage, row.strength);
        EXPECT_DOUBLE_EQ(stats.boost, row.boost);
        EXPECT_EQ(stats.element, row.element);
    }
}

// Strength, defense, speed, luck and hit points grow by half their base value per level above the
// first, so level 4 is base x 2.5. The boost instead gains a flat 0.5 per level: 3.5 becomes 3.5 +
// 3 x 0.5 = 5.0 for Shadow Stalker at level 4.
TEST(PetStats, LevelsScaleWithHalvesToEven) {
    struct Case {
        const char* pet;
        std::int64_t level;
        std::int64_t strength, defense, speed, luck, max_hp;
        double boost;
    };
    // The last row has halves going down as well as up: speed 45 x 2.5 = 112.5 -> 112, luck 35 x
    // 2.5 = 87.5 -> 88, hit points 85 x 2.5 = 212.5 -> 212.
    const Case cases[] = {
        {"Wave Spirit", 1, 25, 30, 35, 25, 100, 2.0},
        {"Wave Spirit", 2, 38, 45, 52, 38, 150, 2.5},  // 37.5 -> 38, 52.5 -> 52
        {"Wave Spirit", 4, 62, 75, 88, 62, 250, 3.5},  // 62.5 -> 62, 87.5 -> 88
        {"Shadow Stalker", 4, 95, 70, 112, 88, 212, 5.0},
    };
    for (const auto& c : cases) {
        PetStats stats = calculate_pet_stats(c.pet, c.level);
        EXPECT_EQ(stats.strength, c.strength) << c.pet << " " << c.level;
        EXPECT_EQ(stats.defense, c.defense) << c.pet << " " << c.level;
        EXPECT_EQ(stats.speed, c.speed) << c.pet << " " << c.level;
        EXPECT_EQ(stats.luck, c.luck) << c.pet << " " << c.level;
        EXPECT_EQ(stats.maxHp, c.max_hp) << c.pet << " " << c.level;
        EXPECT_EQ(stats.damage, stats.strength);
        EXPECT_DOUBLE_EQ(stats.boost, c.boost);
    }
    // An unknown name gives zeros and the element "none" instead of failing, so callers can add it
    // into sums without a check.
    PetStats unknown = calculate_pet_stats("Nobody", 3);
    EXPECT_EQ(unknown.damage, 0);
    EXPECT_EQ(unknown.boost, 0.0);
    EXPECT_EQ(unknown.element, "none");
}

class PetBoostTest : public test::RulesTest {};

TEST_F(PetBoostTest, SumsBoostsTimesPersonalMultipliers) {
    // With no pets the factor is 1.0 and not 0, so income multiplied by it stays as it is.
    EXPECT_EQ(calculate_pet_boost(), 1.0);
    game_state["pets"] = Json::object();
    EXPECT_EQ(calculate_pet_boost(), 1.0);
    // A record without bubble_boost_multiplier counts as multiplier 1: 1 + 2 / 10 = 1.2. The
    // second pet adds 6.5 / 10, which makes 1.85.
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.2);
    game_state["pets"]["Inferno Phoenix"] = {{"level", 1}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.85);
    game_state["pets"]["Inferno Phoenix"]["bubble_boost_multiplier"] = 2.0;
    // Stray is not in the catalogue, so its boost is 0 and its level 9 adds nothing. The sum is
    // 2.0 for Wave Spirit and 6.5 x 2 = 13.0 for Inferno Phoenix.
    game_state["pets"]["Stray"] = {{"level", 9}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.0 + (2.0 + 13.0) / 10.0);
}

}  // namespace
}  // namespace glimmerfen
