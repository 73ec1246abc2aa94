/*
 * Checks spell combat from choosing a spell to speaking the result. get_best_spell_for_combat
 * picks from the learned spells, spell_is_strong_against decides on the advantage,
 * calculate_spell_hit_chance rolls for the hit and works out the damage, and announce_spell_combat
 * does that roll and then draws a sentence for it. Spells, class and bonuses come from game_state,
 * while chance comes from the fixture's random->values. The draws must be queued in the order they
 * are used: the hit first, then the sentence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/combat/spell_attack.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// The two standard spells of the tests. Fireball has the higher damage, 60 against 55, so whenever
// Ice Lance is chosen over it the element must have decided.
const Json FIREBALL = Json::parse(
    R"({"name": "Fireball", "damage": 60, "element": "fire", "rarity": "common",
        "learn_time": 300, "upgrade_level": 0})");
const Json ICE_LANCE = Json::parse(
    R"({"name": "Ice Lance", "damage": 55, "element": "ice", "rarity": "uncommon",
        "learn_time": 600, "upgrade_level": 0})");

class SpellAttackTest : public test::RulesTest {
  protected:
    void SetUp() override {
        test::RulesTest::SetUp();
        // Two separate entries decide who casts: announce_spell_combat looks at combat_type, while
        // the choice of the best spell depends on player_class. Both are set so that a test can
        // change one alone.
        game_state["combat_type"] = "spellcaster";
        game_state["player_class"] = "mage";
        game_state["learned_spells"] = Json::array();
    }
    void learn(Json spell) { game_state["learned_spells"].push_back(std::move(spell)); }
    // Checked after each row: the next row's script would otherwise hide leftovers.
    void expect_every_draw_used() {
        EXPECT_TRUE(random->values.empty())
            << random->values.size() << " scripted draws were left unused";
    }
    // Builds a record with just the fields that choosing and rolling use.
    static Json spell(const char* name, std::int64_t damage, const char* element) {
        return Json{{"name", name}, {"damage", damage}, {"element", element}};
    }
};

TEST_F(SpellAttackTest, TheBestSpellPrefersAdvantageThenDamageThenTheFirstLearned) {
    struct Case {
        std::vector<Json> learned;
        const char* target;
        int chosen;  // index into learned; -1 for none
    };
    // Against fire, Ice Lance wins with 55 over 60 because only ice has the advantage. Against
    // dark neither has one, so damage decides. Against ice both fire spells have it, and Meteor's
    // 80 beats 60. The Wind Slash and Stone Spear rows swap the order of two equal spells, which
    // shows that a tie goes to the position and not to the name. Odd has no damage entry and
    // counts as 0, so it loses to Purify's 1.
    const Case cases[] = {
        {{FIREBALL, ICE_LANCE}, "fire", 1},
        {{FIREBALL, ICE_LANCE}, "dark", 0},
        {{FIREBALL, ICE_LANCE}, "neutral", 0},
        {{FIREBALL, ICE_LANCE}, "", 0},
        {{ICE_LANCE, FIREBALL}, "nature", 1},
        {{FIREBALL, spell("Meteor", 80, "fire")}, "ice", 1},
        {{spell("Wind Slash", 50, "air"), spell("Stone Spear", 50, "earth")}, "metal", 0},
        {{spell("Stone Spear", 50, "earth"), spell("Wind Slash", 50, "air")}, "metal", 0},
        // Both strong against earth: the tie goes to the first learned.
        {{spell("Tidal Wave", 55, "water"), spell("Hurricane", 55, "air")}, "earth", 0},
        {{Json{{"name", "Odd"}, {"element", "fire"}}, spell("Purify", 1, "holy")}, "metal", 1},
        {{}, "fire", -1},
    };
    for (const auto& c : cases) {
        // Emptied for each row, since learn only appends and earlier spells would shift the
        // expected index.
        game_state["learned_spells"] = Json::array();
        for (const auto& each : c.learned) {
            learn(each);
        }
        const Json* best = get_best_spell_for_combat(c.target);
        if (c.chosen < 0) {
            EXPECT_EQ(best, nullptr) << c.target;
        } else {
            // Compares addresses: the result points into learned_spells and is not a copy. It
            // should be used before that array changes, because adding a spell may move the
            // records.
            EXPECT_EQ(best, &game_state["learned_spells"][c.chosen])
                << c.target << ": the record itself";
        }
    }
}

TEST_F(SpellAttackTest, AWeaponUserHasNoSpellToChoose) {
    learn(FIREBALL);
    // combat_type still says spellcaster here, so the class alone causes the refusal. A missing
    // class is treated the same way.
    game_state["player_class"] = "weapon_user";
    EXPECT_EQ(get_best_spell_for_combat("ice"), nullptr);
    game_state.erase("player_class");
    EXPECT_EQ(get_best_spell_for_combat("ice"), nullptr);
}

// Every spell element against every target element the table names, plus a few it does not.
TEST(SpellAdvantages, EachElementIsStrongOnlyAgainstItsListedTargets) {
    struct Row {
        const char* spell;
        std::vector<std::string> strong_against;
    };
    // Strength is not mutual by rule: water is strong against fire, but fire is not strong against
    // water. Arcane, shadow and the empty element are strong against nothing.
    const Row rows[] = {
        {"fire", {"ice", "nature"}},
        {"ice", {"fire", "earth"}},
        {"lightning", {"water", "metal"}},
        {"water", {"fire", "earth"}},
        {"earth", {"air", "lightning"}},
        {"air", {"earth", "fire"}},
        {"holy", {"dark", "shadow"}},
        {"light", {"shadow", "dark"}},
        {"nature", {"metal", "artificial"}},
        {"arcane", {}},
        {"shadow", {}},
        {"", {}},
    };
    // "neutral", "wind", "arcane", the empty text and "Ice" stand in no list. "Ice" shows that the
    // comparison minds upper and lower case, and "wind" that it is not taken for "air".
    const char* targets[] = {"fire", "ice",       "nature",  "earth",  "water",      "metal",
                             "air",  "lightning", "dark",    "shadow", "artificial", "arcane",
                             "holy", "light",     "neutral", "wind",   "",           "Ice"};
    for (const auto& row : rows) {
        for (const char* target : targets) {
            const bool listed = std::find(row.strong_against.begin(), row.strong_against.end(),
                                          target) != row.strong_against.end();
            // Checks both directions: a listed pair must be strong, and a pair not listed must not
            // be.
            EXPECT_EQ(spell_is_strong_against(row.spell, target), listed)
                << row.spell << " against " << target;
        }
    }
}

TEST_F(SpellAttackTest, AccuracyBonusRaisesTheChanceUpToItsCap) {
    struct Case {
        std::int64_t bonus;
        double chance;
    };
    // The chance is 0.8 plus a hundredth per bonus point, capped at 0.95. A bonus of 20 would
    // reach 1.0 and is cut to 0.95, and 30 gives the same.
    const Case cases[] = {{0, 0.8}, {10, 0.9}, {20, 0.95}, {30, 0.95}};
    for (const auto& c : cases) {
        game_state["spell_accuracy_bonus"] = c.bonus;
        // One draw just below the chance and one equal to it, for the two rolls that follow. The
        // first hits and the second misses, so a hit needs a draw strictly below the chance.
        random->values = {c.chance - 1e-9, c.chance};
        SpellRoll under = calculate_spell_hit_chance(FIREBALL);
        SpellRoll at = calculate_spell_hit_chance(FIREBALL);
        EXPECT_TRUE(under.hit) << c.bonus;
        EXPECT_DOUBLE_EQ(under.hit_chance, c.chance) << c.bonus;
        EXPECT_FALSE(at.hit) << c.bonus;
        EXPECT_EQ(at.damage, 0) << c.bonus;
        expect_every_draw_used();
    }
}

TEST_F(SpellAttackTest, DamageTakesTheBonusAndTheAdvantage) {
    struct Case {
        Json spell;
        std::int64_t bonus;
        const char* target;
        std::int64_t damage;
        bool advantage;
    };
    // The bonus is added before the advantage multiplies, and the fraction is cut off instead of
    // rounded: 127.5 gives 127, 55 x 1.5 = 82.5 gives 82, and (60 + 3) x 1.5 = 94.5 gives 94. A
    // spell without damage or element still deals the bonus of 7.
    const Case cases[] = {
        {FIREBALL, 25, "ice", 127, true},  // (60 + 25) x 1.5 = 127.5
        {FIREBALL, 25, "neutral", 85, false},
        {FIREBALL, 25, "", 85, false},
        {FIREBALL, 0, "nature", 90, true},
        {ICE_LANCE, 0, "fire", 82, true},
        {spell("Time Warp", 85, "arcane"), 0, "ice", 85, false},
        {spell("Purify", 60, "holy"), 3, "shadow", 94, true},
        {Json{{"name", "Blank"}}, 7, "ice", 7, false},
    };
    for (const auto& c : cases) {
        game_state["spell_damage_bonus"] = c.bonus;
        // The lowest possible draw, which hits at the base chance of 0.8, so the rows test damage
        // alone.
        random->values = {0.0};
        SpellRoll roll = calculate_spell_hit_chance(c.spell, c.target);
        ASSERT_TRUE(roll.hit);
        EXPECT_EQ(roll.damage, c.damage) << c.spell << " against " << c.target;
        EXPECT_EQ(roll.advantage, c.advantage) << c.spell << " against " << c.target;
        // The roll reports the base damage and the bonus apart, both before the advantage. Blank
        // has no damage entry and reports 0.
        EXPECT_EQ(roll.base_damage, read_int(c.spell, "damage", 0));
        EXPECT_EQ(roll.damage_bonus, c.bonus);
        expect_every_draw_used();
    }
}

TEST_F(SpellAttackTest, TheRollIsTracedWithItsDrawChanceAndDamageTerms) {
    game_state["spell_damage_bonus"] = 25;
    // More digits than the trace shows: the draw is looked for as 0.123 and the chance as 0.800,
    // both with three decimals.
    random->values = {0.1234};
    calculate_spell_hit_chance(FIREBALL, "ice");
    auto lines = file_lines("library_debug.txt");
    ASSERT_FALSE(lines.empty());
    std::string all;
    for (const auto& line : lines) {
        // Joined into one text so that the values may stand on different trace lines and in
        // different order.
        all += line + "\n";
    }
    // The terms of (60 + 25) x 1.5 are looked for one by one, which leaves the wording of the
    // trace free to change.
    EXPECT_NE(all.find("0.123"), std::string::npos) << all;
    EXPECT_NE(all.find("0.800"), std::string::npos) << all;
    EXPECT_NE(all.find("60"), std::string::npos) << all;
    EXPECT_NE(all.find("25"), std::string::npos) << all;
    EXPECT_NE(all.find("127"), std::string::npos) << all;
}

TEST_F(SpellAttackTest, AnnouncementsByOutcomeAndLocation) {
    struct Case {
        const char* name;
        Json spell;
        const char* target;
        const char* element;
        const char* location;
        std::int64_t bonus;
        double hit_draw;
        int text_draw;
        std::vector<std::string> spoken;
        std::int64_t damage;
    };
    // A second sentence follows some hits. Above 100 damage it is the devastating blow, also when
    // there is an advantage, as with 127; at exactly 100 it is missing. Otherwise an advantage
    // earns the praise for knowledge, as with 82. A draw of 0.79 still hits at the chance of 0.8,
    // and 0.8 itself misses. A miss says nothing about the element, even against ice. The target
    // named "{spell}" must come out as it is, so a filled-in name is not searched for placeholders
    // again.
    const Case cases[] = {
        {"a devastating dungeon hit",
         FIREBALL,
         "Frost Troll",
         "ice",
         "dungeon",
         25,
         0.1,
         0,
         {"Your Fireball spell pierces through the dungeon darkness, striking Frost Troll for 127 "
          "damage! The fire element is super effective!",
          "A devastating blow! Your magical prowess is impressive!"},
         127},
        {"a plain hit in the open is not devastating at 85",
         FIREBALL,
         "Slime",
         "neutral",
         "normal",
         25,
         0.1,
         2,
         {"Your Fireball spell connects, dealing 85 damage to Slime!"},
         85},
        {"exactly 100 is not yet devastating",
         FIREBALL,
         "Slime",
         "neutral",
         "normal",
         40,
         0.0,
         0,
         {"Your Fireball spell hits Slime for 100 damage!"},
         100},
        {"an advantage in the library praises the knowledge",
         ICE_LANCE,
         "Fire Imp",
         "fire",
         "library",
         0,
         0.79,
         1,
         {"The ice energy of Ice Lance blasts Fire Imp for 82 damage! The ice element is super "
          "effective!",
          "Your knowledge of elemental weaknesses serves you well!"},
         82},
        {"an unknown location is the open world",
         ICE_LANCE,
         "Rat",
         "",
         "palace",
         0,
         0.0,
         1,
         {"Bubbles swirl around your ice magic as Ice Lance deals 55 damage to Rat!"},
         55},
        {"the library's third text",
         FIREBALL,
         "Apprentice",
         "neutral",
         "library",
         0,
         0.0,
         2,
         {"Fireball hits Apprentice with magical force, dealing 60 damage!"},
         60},
        {"the dungeon's second text",
         FIREBALL,
         "Golem",
         "earth",
         "dungeon",
         0,
         0.0,
         1,
         {"Magical fire energy erupts from your spell, dealing 60 damage to Golem!"},
         60},
        {"a miss",
         FIREBALL,
         "Frost Troll",
         "ice",
         "dungeon",
         25,
         0.8,
         2,
         {"Frost Troll dodges your Fireball spell!"},
         0},
        {"a miss of a spell without name or element",
         Json{{"damage", 10}},
         "Goblin",
         "",
         "normal",
         0,
         0.99,
         1,
         {"The unknown energy of Unknown Spell fizzles out before reaching Goblin!"},
         0},
        {"a target named like a placeholder",
         FIREBALL,
         "{spell}",
         "",
         "normal",
         0,
         0.9,
         0,
         {"Your Fireball spell misses {spell}!"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        speech->lines.clear();
        game_state["spell_damage_bonus"] = c.bonus;
        // The hit roll takes the first value and the choice of sentence the second.
        random->values = {c.hit_draw, static_cast<double>(c.text_draw)};
        // Cleared per row, because the checks below expect one request for a whole number from
        // this announcement alone.
        random->int_bounds_asked.clear();

        auto roll = announce_spell_combat(c.spell, c.target, c.element, c.location);

        ASSERT_TRUE(roll.has_value());
        // The rows have no hit column: a damage of 0 marks a miss, which works since the hits
        // listed here deal damage.
        EXPECT_EQ(roll->hit, c.damage > 0);
        EXPECT_EQ(roll->damage, c.damage);
        EXPECT_EQ(speech->texts(), c.spoken);
        for (const auto& line : speech->lines) {
            EXPECT_EQ(line.character, "narrator");
        }
        // The upper bound is included in the draw: 0 to 2 chooses among three hit sentences, 0 to
        // 3 among four miss sentences.
        std::int64_t texts = c.damage > 0 ? 2 : 3;
        ASSERT_EQ(random->int_bounds_asked.size(), 1u);
        EXPECT_EQ(random->int_bounds_asked[0], std::make_pair(std::int64_t{0}, texts));
        EXPECT_TRUE(random->values.empty());
    }
}

// Each sentence by its draw, with the advantage so that the bonus's place in it shows too.
TEST_F(SpellAttackTest, EverySentenceOfEachOutcomeAndLocation) {
    struct Case {
        const char* location;
        bool hit;
        int text_draw;
        const char* spoken;
    };
    // No damage bonus is set, so a hit deals 60 x 1.5 = 90. The miss rows take draws 0 to 3 at
    // changing locations; draw 2 in the library gives the same dodge sentence as draw 2 in the
    // dungeon in the test above.
    const Case cases[] = {
        {"normal", false, 0, "Your Fireball spell misses Frost Troll!"},
        {"normal", false, 1,
         "The fire energy of Fireball fizzles out before reaching Frost Troll!"},
        {"library", false, 2, "Frost Troll dodges your Fireball spell!"},
        {"dungeon", false, 3, "Your Fireball spell goes wide, missing Frost Troll!"},
        {"library", true, 0,
         "Your Fireball strikes Frost Troll for 90 damage! The fire element is super effective!"},
        {"library", true, 1,
         "The fire energy of Fireball blasts Frost Troll for 90 damage! The fire element is "
         "super effective!"},
        {"library", true, 2,
         "Fireball hits Frost Troll with magical force, dealing 90 damage! The fire element is "
         "super effective!"},
        {"dungeon", true, 0,
         "Your Fireball spell pierces through the dungeon darkness, striking Frost Troll for 90 "
         "damage! The fire element is super effective!"},
        {"dungeon", true, 1,
         "Magical fire energy erupts from your spell, dealing 90 damage to Frost Troll! The fire "
         "element is super effective!"},
        {"dungeon", true, 2,
         "The ancient dungeon walls echo as your Fireball hits Frost Troll for 90 damage! The "
         "fire element is super effective!"},
        {"normal", true, 0,
         "Your Fireball spell hits Frost Troll for 90 damage! The fire element is super "
         "effective!"},
        {"normal", true, 1,
         "Bubbles swirl around your fire magic as Fireball deals 90 damage to Frost Troll! The "
         "fire element is super effective!"},
        {"normal", true, 2,
         "Your Fireball spell connects, dealing 90 damage to Frost Troll! The fire element is "
         "super effective!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + (c.hit ? "hit " : "miss ") +
                     std::to_string(c.text_draw));
        speech->lines.clear();
        // 0.5 lies below the base chance of 0.8 and hits, 0.85 lies above it and misses.
        random->values = {c.hit ? 0.5 : 0.85, static_cast<double>(c.text_draw)};
        auto roll = announce_spell_combat(FIREBALL, "Frost Troll", "ice", c.location);
        ASSERT_TRUE(roll);
        EXPECT_EQ(roll->hit, c.hit);
        std::vector<std::string> spoken = {c.spoken};
        // 90 damage with an advantage stays under the devastating limit, so the praise for
        // knowledge follows a hit at each of the three locations.
        if (c.hit) {
            spoken.push_back("Your knowledge of elemental weaknesses serves you well!");
        }
        EXPECT_EQ(speech->texts(), spoken);
        expect_every_draw_used();
    }
}

TEST_F(SpellAttackTest, AWeaponUserNeitherDrawsNorSpeaks) {
    // The empty text stands for a missing combat_type, which the branch below makes by erasing the
    // entry; it has to be refused just like a weapon user.
    for (const char* combat_type : {"weapon_user", ""}) {
        if (*combat_type) {
            game_state["combat_type"] = combat_type;
        } else {
            game_state.erase("combat_type");
        }
        random->values.clear();
        // The empty result tells the caller that no spell was cast, which differs from a miss,
        // where a roll with 0 damage comes back.
        EXPECT_FALSE(announce_spell_combat(FIREBALL, "Slime", "ice", "dungeon").has_value());
        EXPECT_TRUE(speech->lines.empty());
        // No request for a whole number means that not even a sentence was chosen, so the random
        // sequence is left alone for whatever draws next.
        EXPECT_TRUE(random->int_bounds_asked.empty());
    }
}

}  // namespace
}  // namespace glimmerfen
