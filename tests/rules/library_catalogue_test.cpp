#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "audio/voices.h"
#include "rules/classes.h"
#include "rules/game_state.h"
#include "rules/library_record.h"
#include "rules/spell_attack.h"
#include "rules/spells.h"
#include "rules/trainers.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

TEST(LibraryCatalogue, ClassesSpellsAndTrainersBelongTogether) {
    std::set<std::string_view> spellcaster_classes;
    for (const auto& each : CLASSES) {
        if (is_spellcaster_class(each.key)) {
            spellcaster_classes.insert(each.key);
        }
    }
    EXPECT_EQ(spellcaster_classes, (std::set<std::string_view>{"cleric", "druid", "mage"}));
    EXPECT_FALSE(is_spellcaster_class("weapon_user"));
    EXPECT_EQ(find_class("weapon_user")->name, "Weapon User");

    std::size_t spells = 0;
    std::size_t trainers = 0;
    for (std::string_view class_id : spellcaster_classes) {
        SCOPED_TRACE(std::string(class_id));
        for (const SpellInfo& spell : spells_of_class(class_id)) {
            ++spells;
            const TrainerInfo* trainer = find_trainer_for_spell(class_id, spell.name);
            ASSERT_NE(trainer, nullptr) << spell.name;
            std::size_t teachers = 0;
            for (const TrainerInfo& each : trainers_of_class(class_id)) {
                teachers += std::count(each.spells.begin(), each.spells.end(), spell.name);
            }
            EXPECT_EQ(teachers, 1u) << spell.name;
            EXPECT_TRUE(
                std::any_of(std::begin(SPELL_ADVANTAGES), std::end(SPELL_ADVANTAGES),
                            [&](const auto& row) { return row.spell_element == spell.element; }))
                << spell.name << " has an element the advantage table does not know";
            EXPECT_TRUE(spell.rarity == "common" || spell.rarity == "uncommon" ||
                        spell.rarity == "rare" || spell.rarity == "legendary")
                << spell.name;
            EXPECT_EQ(spell.learn_time, spell.name == "Time Warp"     ? 1200
                                        : spell.rarity == "legendary" ? 1500
                                        : spell.rarity == "rare"      ? 900
                                        : spell.rarity == "uncommon"  ? 600
                                                                      : 300)
                << spell.name;
        }
        for (const TrainerInfo& trainer : trainers_of_class(class_id)) {
            ++trainers;
            EXPECT_NE(std::find(audio::ACCEPTED_VOICE_IDS.begin(), audio::ACCEPTED_VOICE_IDS.end(),
                                trainer.voice),
                      audio::ACCEPTED_VOICE_IDS.end())
                << trainer.name << " speaks with " << trainer.voice;
            for (std::string_view name : trainer.spells) {
                EXPECT_NE(find_spell(class_id, name), nullptr) << trainer.name << ": " << name;
            }
        }
    }
    EXPECT_EQ(spells, 29u);
    EXPECT_EQ(trainers, 9u);
    EXPECT_TRUE(spells_of_class("weapon_user").empty());
    EXPECT_EQ(find_trainer_for_spell("mage", "Holy Smite"), nullptr);
}

TEST(LibraryCatalogue, SpellsAreListedInLearningOrder) {
    struct Case {
        const char* class_id;
        std::size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"cleric", 9, "Holy Smite", "Celestial Storm"},
        {"druid", 9, "Entangle", "Hurricane"},
        {"mage", 11, "Fireball", "Storm Lord"},
    };
    for (const auto& c : cases) {
        auto spells = spells_of_class(c.class_id);
        ASSERT_EQ(spells.size(), c.count) << c.class_id;
        EXPECT_EQ(spells.front().name, c.first);
        EXPECT_EQ(spells.back().name, c.last);
    }
    EXPECT_EQ(spell_to_json(MAGE_SPELLS[2]),
              Json::parse(R"({"name": "Ice Lance", "damage": 55, "element": "ice",
                              "rarity": "uncommon", "learn_time": 600})"));
}

class LibraryRecordTest : public test::RulesTest {};

TEST_F(LibraryRecordTest, ANewGameGetsAnEmptyLibraryAndIsAWeaponUser) {
    initialize_library();
    EXPECT_EQ(game_state["library"],
              Json::parse(R"({"in_library": false, "level": 1, "learning_spell": null,
                              "learning_start_time": null, "learning_end_time": null})"));
    EXPECT_EQ(game_state["player_class"], "weapon_user");
    EXPECT_EQ(game_state["learned_spells"], Json::array());
    EXPECT_FALSE(game_state.contains("combat_type"));
}

TEST_F(LibraryRecordTest, AnExistingLibraryKeepsItsTrainingButThePlayerIsPutOutside) {
    game_state["player_class"] = "druid";
    game_state["learned_spells"] = Json::parse(R"([{"name": "Entangle"}])");
    game_state["library"] = Json::parse(
        R"({"in_library": true, "level": 4, "learning_spell": {"name": "Stone Spear"},
            "learning_start_time": 10.5, "learning_end_time": 310.5, "upgrading": true,
            "target_level": 5})");
    Json expected = game_state["library"];
    expected["in_library"] = false;

    initialize_library();

    EXPECT_EQ(game_state["library"], expected);
    EXPECT_EQ(game_state["player_class"], "druid");
    EXPECT_EQ(game_state["learned_spells"].size(), 1u);
}

TEST_F(LibraryRecordTest, ALibraryThatIsNotAMapIsMadeAfresh) {
    game_state["library"] = "damaged";
    initialize_library();
    EXPECT_EQ(library_level(), 1);
    EXPECT_FALSE(is_in_library());
    EXPECT_TRUE(game_state["library"].contains("learning_spell"));
}

TEST_F(LibraryRecordTest, LegendarySpellsWaitForLevelNine) {
    const SpellInfo& legendary = MAGE_SPELLS[7];
    const SpellInfo& common = MAGE_SPELLS[0];
    ASSERT_EQ(legendary.rarity, "legendary");
    EXPECT_FALSE(is_spell_available(legendary)) << "no library yet";
    EXPECT_TRUE(is_spell_available(common));
    initialize_library();
    for (std::int64_t level : {1, 8, 9, 12}) {
        game_state["library"]["level"] = level;
        EXPECT_EQ(is_spell_available(legendary), level >= 9) << level;
        EXPECT_TRUE(is_spell_available(common)) << level;
    }
}

}  // namespace
}  // namespace glimmerfen
