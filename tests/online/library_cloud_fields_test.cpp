/*
 * Converts one game state to the cloud record and back, and checks each spellcaster field at both
 * stops. The table gives the key in the game, the field name in the record and a value as JSON
 * text, and all rows travel together in a single state.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"

namespace glimmerfen {
namespace {

// A spellcaster in the middle of a training must find class, spells, library and bonuses again
// after a restart: each key under its own field name, nested records whole.
TEST(LibraryCloudFields, ASpellcastersLibraryTravelsWhole) {
    struct Field {
        const char* key;
        const char* field;
        const char* value;
    };
    // Values are JSON text, so a string carries its own quotes inside the raw literal. Only the
    // outer key is renamed: keys inside a nested record, such as learning_end_time, keep their
    // spelling. The .5 in the times shows that fractions of a second survive.
    const Field fields[] = {
        {"combat_type", "combatType", R"("spellcaster")"},
        {"player_class", "playerClass", R"("mage")"},
        {"learned_spells", "learnedSpells",
         R"([{"name": "Fireball", "damage": 64, "element": "fire", "rarity": "common",
              "learn_time": 300, "upgrade_level": 1}])"},
        {"library", "library",
         R"({"in_library": false, "level": 4, "learning_spell": {"name": "Meteor",
             "damage": 80, "element": "fire", "rarity": "rare", "learn_time": 900},
             "learning_start_time": 1700000000.5, "learning_end_time": 1700000900.5,
             "upgrading": true, "upgrade_start_time": 1700000001.0,
             "upgrade_end_time": 1700003601.0, "target_level": 5, "last_combat_time": 12.5})"},
        {"artifacts", "artifacts", R"([{"name": "Ancient Tome", "type": "upgrade"}])"},
        {"class_changes", "classChanges", "3"},
        {"weapons_disabled", "weaponsDisabled", "true"},
        {"spell_damage_bonus", "spellDamageBonus", "25"},
        {"spell_accuracy_bonus", "spellAccuracyBonus", "10"},
        {"pet_boost_bonus", "petBoostBonus", "0.15"},
        {"announce_library_events", "announceLibraryEvents", "false"},
    };
    Json state = Json::object();
    for (const auto& each : fields) {
        state[each.key] = Json::parse(each.value);
    }

    Json record = convert_to_cloud_format(state);
    Json back = convert_from_cloud_format(record);

    for (const auto& each : fields) {
        // The record is checked as well as the way back, because a wrong field name used in both
        // directions would survive the round trip unnoticed.
        EXPECT_EQ(record[each.field], Json::parse(each.value)) << each.field;
        EXPECT_EQ(back[each.key], Json::parse(each.value)) << each.key;
    }
}

}  // namespace
}  // namespace glimmerfen
