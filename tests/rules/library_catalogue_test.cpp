/*
 * Holds the library's fixed tables and its saved record to exact expectations. The catalogue tests
 * read constant tables and lookups without any game state: one checks that classes, spells,
 * trainers, voices and elements refer to each other correctly, and others compare tables row by
 * row, so a changed value or order must be changed here too. The record tests work on the shared
 * game_state and show what initialize_library creates, keeps or resets, and how the library's
 * level decides which spells are available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "audio/voices.h"
#include "rules/combat/spell_attack.h"
#include "rules/library/artifacts.h"
#include "rules/library/classes.h"
#include "rules/library/library_duel.h"
#include "rules/library/library_record.h"
#include "rules/library/spells.h"
#include "rules/library/trainers.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// Walks from classes to spells to trainers and back again, so that a name misspelt in one table
// shows up as a failed lookup in another. It checks relations between the tables, while the
// row-by-row tests further down check the values themselves.
TEST(LibraryCatalogue, ClassesSpellsAndTrainersBelongTogether) {
    std::set<std::string_view> spellcaster_classes;
    for (const auto& each : CLASSES) {
        if (is_spellcaster_class(each.key)) {
            spellcaster_classes.insert(each.key);
        }
    }
    // A set is compared, so the order of CLASSES does not matter here, but an added or missing
    // spellcaster class does.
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
            // Counts the spell across the trainers of its class. The lookup above would be content
            // with the first match; the count also catches a spell taught by two trainers, or
            // listed twice by one, since either gives 2.
            for (const TrainerInfo& each : trainers_of_class(class_id)) {
                teachers += std::count(each.spells.begin(), each.spells.end(), spell.name);
            }
            EXPECT_EQ(teachers, 1u) << spell.name;
            // A spell's element has to appear as the spell_element of at least one row, which ties
            // the spell table to the combat table.
            EXPECT_TRUE(
                std::any_of(std::begin(SPELL_ADVANTAGES), std::end(SPELL_ADVANTAGES),
                            [&](const auto& row) { return row.spell_element == spell.element; }))
                << spell.name << " has an element the advantage table does not know";
            EXPECT_TRUE(spell.rarity == "common" || spell.rarity == "uncommon" ||
                        spell.rarity == "rare" || spell.rarity == "legendary")
                << spell.name;
            // Learning time follows rarity, with one exception that has to be tested first: Time
            // Warp is legendary but takes 1200, so the rarity branch alone would expect 1500.
            EXPECT_EQ(spell.learn_time, spell.name == "Time Warp"     ? 1200
                                        : spell.rarity == "legendary" ? 1500
                                        : spell.rarity == "rare"      ? 900
                                        : spell.rarity == "uncommon"  ? 600
                                                                      : 300)
                << spell.name;
        }
        for (const TrainerInfo& trainer : trainers_of_class(class_id)) {
            ++trainers;
            // Trainer voices are plain strings, so a typing error would compile; looking each one
            // up in the accepted list catches it.
            EXPECT_NE(std::find(audio::ACCEPTED_VOICE_IDS.begin(), audio::ACCEPTED_VOICE_IDS.end(),
                                trainer.voice),
                      audio::ACCEPTED_VOICE_IDS.end())
                << trainer.name << " speaks with " << trainer.voice;
            // The reverse direction: a trainer may not teach a name that is missing from the
            // class's own spells. Together with the count above, this makes the two tables match
            // exactly.
            for (std::string_view name : trainer.spells) {
                EXPECT_NE(find_spell(class_id, name), nullptr) << trainer.name << ": " << name;
            }
        }
    }
    // 9 cleric, 9 druid and 11 mage spells make 29, and three trainers for each of the three
    // classes make 9. The totals also keep the loops above from passing on empty tables.
    EXPECT_EQ(spells, 29u);
    EXPECT_EQ(trainers, 9u);
    EXPECT_TRUE(spells_of_class("weapon_user").empty());
    // Holy Smite exists, but as a cleric spell: the lookup stays within the given class and
    // returns null rather than searching the others.
    EXPECT_EQ(find_trainer_for_spell("mage", "Holy Smite"), nullptr);
}

// Spot-checks the size and both ends of each list, since callers receive the spells in table
// order.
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
        // Has to stop the test on a mismatch, because front() and back() on an empty list would be
        // undefined.
        ASSERT_EQ(spells.size(), c.count) << c.class_id;
        EXPECT_EQ(spells.front().name, c.first);
        EXPECT_EQ(spells.back().name, c.last);
    }
    // Index 2 is the third mage spell. The JSON holds these five fields and no class, so code that
    // needs the class has to add it.
    EXPECT_EQ(spell_to_json(MAGE_SPELLS[2]),
              Json::parse(R"({"name": "Ice Lance", "damage": 55, "element": "ice",
                              "rarity": "uncommon", "learn_time": 600})"));
}

TEST(LibraryCatalogue, TheFourClasses) {
    struct Row {
        const char* key;
        const char* name;
        const char* description;
    };
    const Row rows[] = {
        {"weapon_user", "Weapon User", "Uses weapons in combat (current system)"},
        {"cleric", "Cleric", "Holy magic user with healing abilities"},
        {"druid", "Druid", "Nature magic user with elemental spells"},
        {"mage", "Mage", "Arcane magic user with high damage spells"},
    };
    // The loop indexes both tables with one counter, so a difference in length must end the test
    // before it reads past the shorter one.
    ASSERT_EQ(std::size(CLASSES), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(CLASSES[i].key, rows[i].key);
        EXPECT_EQ(CLASSES[i].name, rows[i].name);
        EXPECT_EQ(CLASSES[i].description, rows[i].description);
        // find_class returns null for an unknown key, as the last line of this test shows, so the
        // result is checked before it is dereferenced.
        ASSERT_NE(find_class(rows[i].key), nullptr);
        EXPECT_EQ(find_class(rows[i].key)->name, rows[i].name);
    }
    EXPECT_EQ(find_class("paladin"), nullptr);
}

// The full spell table, grouped by class in the order cleric, druid, mage and in table order
// within each class. Adding, moving or rebalancing a spell means editing the matching row here.
TEST(LibraryCatalogue, EverySpellOfEveryClass) {
    struct Row {
        const char* class_id;
        const char* name;
        std::int64_t damage;
        const char* element;
        const char* rarity;
        std::int64_t learn_time;
    };
    const Row rows[] = {
        {"cleric", "Holy Smite", 50, "holy", "common", 300},
        {"cleric", "Divine Shield", 30, "holy", "uncommon", 600},
        {"cleric", "Purify", 60, "holy", "rare", 900},
        {"cleric", "Healing Light", 40, "light", "common", 300},
        {"cleric", "Radiant Beam", 65, "light", "uncommon", 600},
        {"cleric", "Sacred Flame", 55, "fire", "rare", 900},
        {"cleric", "Blessed Water", 45, "water", "uncommon", 600},
        {"cleric", "Divine Judgment", 90, "holy", "legendary", 1500},
        {"cleric", "Celestial Storm", 85, "light", "legendary", 1500},
        {"druid", "Entangle", 45, "nature", "common", 300},
        {"druid", "Nature's Wrath", 70, "nature", "rare", 900},
        {"druid", "Stone Spear", 50, "earth", "common", 300},
        {"druid", "Earthquake", 75, "earth", "rare", 900},
        {"druid", "Tidal Wave", 55, "water", "uncommon", 600},
        {"druid", "Wildfire", 60, "fire", "uncommon", 600},
        {"druid", "Wind Slash", 50, "air", "common", 300},
        {"druid", "Gaia's Fury", 95, "earth", "legendary", 1500},
        {"druid", "Hurricane", 80, "air", "legendary", 1500},
        {"mage", "Fireball", 60, "fire", "common", 300},
        {"mage", "Meteor", 80, "fire", "rare", 900},
        {"mage", "Ice Lance", 55, "ice", "uncommon", 600},
        {"mage", "Blizzard", 75, "ice", "rare", 900},
        {"mage", "Lightning Bolt", 65, "lightning", "uncommon", 600},
        {"mage", "Chain Lightning", 70, "lightning", "rare", 900},
        {"mage", "Arcane Missiles", 50, "arcane", "common", 300},
        {"mage", "Time Warp", 85, "arcane", "legendary", 1200},
        {"mage", "Inferno", 100, "fire", "legendary", 1500},
        {"mage", "Absolute Zero", 95, "ice", "legendary", 1500},
        {"mage", "Storm Lord", 90, "lightning", "legendary", 1500},
    };
    // Both sides are built as JSON records, so one comparison covers all the fields, and a failure
    // prints the two complete records.
    std::vector<Json> expected, actual;
    for (const Row& row : rows) {
        expected.push_back({{"name", row.name},
                            {"damage", row.damage},
                            {"element", row.element},
                            {"rarity", row.rarity},
                            {"learn_time", row.learn_time},
                            {"class", row.class_id}});
    }
    // The classes must come in the same order as the groups in rows, because the records are
    // compared by position.
    for (const char* class_id : {"cleric", "druid", "mage"}) {
        for (const SpellInfo& spell : spells_of_class(class_id)) {
            Json record = spell_to_json(spell);
            // spell_to_json leaves the class out; adding it here makes a spell filed under the
            // wrong class fail.
            record["class"] = class_id;
            actual.push_back(record);
        }
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "row " << i;
    }
}

// Trainers are listed in the same class order as the spells. The order of the spells within a
// trainer counts as well, since the lists are compared element by element.
TEST(LibraryCatalogue, EveryTrainerWithVoiceAndSpells) {
    struct Row {
        const char* class_id;
        const char* name;
        const char* voice;
        std::vector<std::string_view> spells;
    };
    const Row rows[] = {
        {"cleric",
         "Master Eldrin",
         "Matthew",
         {"Holy Smite", "Divine Shield", "Purify", "Divine Judgment"}},
        {"cleric", "Sister Miriel", "Joanna", {"Healing Light", "Radiant Beam", "Celestial Storm"}},
        {"cleric", "Paladin Gareth", "Brian", {"Sacred Flame", "Blessed Water"}},
        {"druid", "Sage Lyralei", "Amy", {"Entangle", "Nature's Wrath"}},
        {"druid", "Elder Thalion", "Russell", {"Stone Spear", "Earthquake", "Gaia's Fury"}},
        {"druid", "Druid Sylvana", "Emma", {"Tidal Wave", "Wildfire", "Wind Slash", "Hurricane"}},
        {"mage", "Archmage Kael", "Joey", {"Fireball", "Meteor", "Inferno"}},
        {"mage", "Wizard Jaina", "Kimberly", {"Ice Lance", "Blizzard", "Absolute Zero"}},
        {"mage",
         "Sorcerer Vex",
         "Justin",
         {"Lightning Bolt", "Chain Lightning", "Arcane Missiles", "Time Warp", "Storm Lord"}},
    };
    // Runs on across the three classes instead of restarting, so it always points at the next
    // expected row.
    std::size_t index = 0;
    for (const char* class_id : {"cleric", "druid", "mage"}) {
        for (const TrainerInfo& trainer : trainers_of_class(class_id)) {
            // Guards the access below: with more trainers than rows, the test ends here rather
            // than reading past the array.
            ASSERT_LT(index, std::size(rows));
            const Row& row = rows[index++];
            SCOPED_TRACE(row.name);
            // One side is wrapped in a string_view so that the text is compared and not two
            // pointers. It fails when a class has too many or too few trainers and the rows slip
            // out of step.
            EXPECT_EQ(class_id, std::string_view(row.class_id));
            EXPECT_EQ(trainer.name, row.name);
            EXPECT_EQ(trainer.voice, row.voice);
            EXPECT_EQ(std::vector<std::string_view>(trainer.spells.begin(), trainer.spells.end()),
                      row.spells);
        }
    }
    // The check inside the loop catches surplus trainers; this one catches missing ones.
    EXPECT_EQ(index, std::size(rows));
}

// The scale of effect depends on the type: 10 for an accuracy artifact, 0.1 for the pet boost and
// 1000 for the bubble boost. Code that applies an artifact therefore has to look at type before it
// uses the number.
TEST(LibraryCatalogue, EveryArtifactAndWhatItDoes) {
    struct Row {
        const char* name;
        const char* type;
        double effect;
        const char* rarity;
        const char* funny_event;
    };
    const Row rows[] = {
        {"Crystal of Accuracy", "accuracy", 10, "common",
         "You trip over a glowing crystal while reading. Oops!"},
        {"Orb of Power", "damage", 15, "uncommon",
         "A magical orb falls from a high shelf and bonks you on the head!"},
        {"Tome of Focus", "accuracy", 20, "rare",
         "You sneeze so hard that a dusty tome flies open, revealing magical secrets!"},
        {"Staff Fragment", "damage", 25, "rare",
         "You accidentally sit on what you thought was a chair... it was a broken staff!"},
        {"Mystic Gem", "library_upgrade", 1, "legendary",
         "A gem rolls out of your sandwich. Wait, was that supposed to be a pickle?"},
        {"Ancient Scroll", "library_upgrade", 1, "rare",
         "You unroll what you thought was toilet paper... it's an ancient magical scroll!"},
        {"Wisdom Crystal", "library_upgrade", 1, "uncommon",
         "A crystal falls out of your pocket. When did you pick that up?"},
        {"Library Cornerstone", "library_upgrade", 2, "legendary",
         "You stub your toe on a glowing stone. It seems important... and painful!"},
        {"Enchanted Quill", "pet_boost", 0.1, "uncommon",
         "A quill starts writing by itself, tickling your nose in the process!"},
        {"Bubble Stone", "bubble_boost", 1000, "rare",
         "You find a stone that makes tiny bubbles when you poke it. Adorable!"},
    };
    ASSERT_EQ(std::size(ARTIFACTS), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ArtifactInfo& artifact = ARTIFACTS[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(artifact.name, rows[i].name);
        EXPECT_EQ(artifact.type, rows[i].type);
        // The field is a double because of fractions such as 0.1, so it is compared with a
        // tolerance of a few rounding steps.
        EXPECT_DOUBLE_EQ(artifact.effect, rows[i].effect);
        EXPECT_EQ(artifact.rarity, rows[i].rarity);
        EXPECT_EQ(artifact.funny_event, rows[i].funny_event);
    }
}

// The opponents are listed from the smallest spell_boost, 5, to the largest, 15, and the
// comparison by index fixes that order.
TEST(LibraryCatalogue, TheFiveDuelOpponents) {
    struct Row {
        const char* name;
        const char* voice;
        std::int64_t spell_boost;
    };
    const Row rows[] = {
        {"Rogue Mage", "Matthew", 5},   {"Dark Cleric", "Brian", 8},
        {"Wild Druid", "Russell", 10},  {"Arcane Scholar", "Joey", 12},
        {"Shadow Witch", "Joanna", 15},
    };
    ASSERT_EQ(std::size(LIBRARY_NPCS), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(LIBRARY_NPCS[i].name, rows[i].name);
        EXPECT_EQ(LIBRARY_NPCS[i].voice, rows[i].voice);
        EXPECT_EQ(LIBRARY_NPCS[i].spell_boost, rows[i].spell_boost);
    }
}

// Adds no set-up of its own, so each test decides what game_state holds before initialize_library
// runs, including no library at all.
class LibraryRecordTest : public test::RulesTest {};

TEST_F(LibraryRecordTest, ANewGameGetsAnEmptyLibraryAndIsAWeaponUser) {
    initialize_library();
    // The whole record is compared, so an extra key fails too. The three learning fields must
    // exist and hold null while nothing is being learned; leaving them out would not match.
    EXPECT_EQ(game_state["library"],
              Json::parse(R"({"in_library": false, "level": 1, "learning_spell": null,
                              "learning_start_time": null, "learning_end_time": null})"));
    EXPECT_EQ(game_state["player_class"], "weapon_user");
    EXPECT_EQ(game_state["learned_spells"], Json::array());
    EXPECT_FALSE(game_state.contains("combat_type"));
}

// Loading a saved game must not lose a spell being learned or an upgrade in progress, and only
// in_library is reset. The class and the learned spells also stay as stored instead of returning
// to the defaults of a new game.
TEST_F(LibraryRecordTest, AnExistingLibraryKeepsItsTrainingButThePlayerIsPutOutside) {
    game_state["player_class"] = "druid";
    game_state["learned_spells"] = Json::parse(R"([{"name": "Entangle"}])");
    game_state["library"] = Json::parse(
        R"({"in_library": true, "level": 4, "learning_spell": {"name": "Stone Spear"},
            "learning_start_time": 10.5, "learning_end_time": 310.5, "upgrading": true,
            "target_level": 5})");
    // Copied before the call, so it keeps the old values whatever initialize_library does to the
    // original. Keys that a new record lacks, such as upgrading and target_level, are therefore
    // checked as well.
    Json expected = game_state["library"];
    expected["in_library"] = false;

    initialize_library();

    EXPECT_EQ(game_state["library"], expected);
    EXPECT_EQ(game_state["player_class"], "druid");
    EXPECT_EQ(game_state["learned_spells"].size(), 1u);
}

// A stored value of the wrong type is replaced, not kept or merged: the string gives way to a
// record with level 1, the player outside and the learning fields present.
TEST_F(LibraryRecordTest, ALibraryThatIsNotAMapIsMadeAfresh) {
    game_state["library"] = "damaged";
    initialize_library();
    EXPECT_EQ(library_level(), 1);
    EXPECT_FALSE(is_in_library());
    EXPECT_TRUE(game_state["library"].contains("learning_spell"));
}

TEST_F(LibraryRecordTest, LegendarySpellsWaitForLevelNine) {
    // Index 7 is Time Warp and index 0 is Fireball. The rarity is asserted below, so that
    // reordering the table stops the test instead of quietly checking a different kind of spell.
    const SpellInfo& legendary = MAGE_SPELLS[7];
    const SpellInfo& common = MAGE_SPELLS[0];
    ASSERT_EQ(legendary.rarity, "legendary");
    // Without a library record the answer is still defined: legendary spells are refused and
    // common ones allowed.
    EXPECT_FALSE(is_spell_available(legendary)) << "no library yet";
    EXPECT_TRUE(is_spell_available(common));
    initialize_library();
    // 8 and 9 sit on either side of the limit, which itself counts as high enough; 1 and 12 show
    // that the answer holds further away. The level is written straight into the record, so no
    // upgrade has to be played through.
    for (std::int64_t level : {1, 8, 9, 12}) {
        game_state["library"]["level"] = level;
        EXPECT_EQ(is_spell_available(legendary), level >= 9) << level;
        EXPECT_TRUE(is_spell_available(common)) << level;
    }
}

}  // namespace
}  // namespace glimmerfen
