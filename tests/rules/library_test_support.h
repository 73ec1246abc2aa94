#pragma once

#include <string>
#include <vector>

#include "rules/library/library_record.h"
#include "rules/library/spells.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen::test {

// A mage with a fresh library record, outside the library unless a test goes in.
class LibraryTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        game_state["combat_type"] = "spellcaster";
        game_state["player_class"] = "mage";
        initialize_library();
    }
    void go_inside() { game_state["library"]["in_library"] = true; }
    void set_level(std::int64_t level) { game_state["library"]["level"] = level; }
    Json& library() { return game_state["library"]; }
    // Learns catalogue spells of the player's class as a completed training would.
    void learn(const std::vector<std::string>& names, std::int64_t upgrade_level = 0) {
        for (const auto& name : names) {
            const SpellInfo* spell = find_spell(get_text("player_class"), name);
            ASSERT_NE(spell, nullptr) << name;
            Json record = spell_to_json(*spell);
            record["upgrade_level"] = upgrade_level;
            game_state["learned_spells"].push_back(record);
        }
    }
    Json& learned(std::size_t index) { return game_state["learned_spells"][index]; }
    // A training that ends `seconds_left` from now.
    void train(const char* name, double seconds_left) {
        library()["learning_spell"] = spell_to_json(*find_spell(get_text("player_class"), name));
        library()["learning_start_time"] = clock->seconds - 10.0;
        library()["learning_end_time"] = clock->seconds + seconds_left;
    }
};

inline const std::vector<std::string> NON_LEGENDARY_MAGE_SPELLS = {
    "Fireball",       "Meteor",          "Ice Lance",      "Blizzard",
    "Lightning Bolt", "Chain Lightning", "Arcane Missiles"};

}  // namespace glimmerfen::test
