#include <gtest/gtest.h>

#include <set>

#include "rules/game_state.h"
#include "rules/pets.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

TEST(PetCatalogue, SevenElementsEachWithOneCommonAndOneLegendary) {
    auto pets = base_pet_stats();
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
    EXPECT_EQ(elements.size(), 7u);
    EXPECT_EQ(pets.front().name, "Wave Spirit");
    EXPECT_EQ(pets.back().name, "Storm Phoenix");
}

TEST(PetStats, LevelsScaleWithHalvesToEven) {
    struct Case {
        const char* pet;
        std::int64_t level;
        std::int64_t strength, defense, speed, luck, max_hp;
        double boost;
    };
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
    PetStats unknown = calculate_pet_stats("Nobody", 3);
    EXPECT_EQ(unknown.damage, 0);
    EXPECT_EQ(unknown.boost, 0.0);
    EXPECT_EQ(unknown.element, "none");
}

class PetBoostTest : public test::RulesTest {};

TEST_F(PetBoostTest, SumsBoostsTimesPersonalMultipliers) {
    EXPECT_EQ(calculate_pet_boost(), 1.0);
    game_state["pets"] = Json::object();
    EXPECT_EQ(calculate_pet_boost(), 1.0);
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.2);
    game_state["pets"]["Inferno Phoenix"] = {{"level", 1}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.85);
    game_state["pets"]["Inferno Phoenix"]["bubble_boost_multiplier"] = 2.0;
    game_state["pets"]["Stray"] = {{"level", 9}};
    EXPECT_DOUBLE_EQ(calculate_pet_boost(), 1.0 + (2.0 + 13.0) / 10.0);
}

}  // namespace
}  // namespace glimmerfen
