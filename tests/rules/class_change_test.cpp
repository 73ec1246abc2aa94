/*
 * Tests the price and the effects of changing a player's combat type and class. A change of type
 * costs rubies after the first one, resets the combat level and raises the change count that sets
 * the next price; a change of class alone is free and only clears the spells. Tests fill the
 * global game_state through start_as(), make the change, then compare the state, the spoken lines
 * and the returned result. Fields the change has no business with are checked as well.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "rules/library/class_change.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

// The ceiling for prices and change counts, which stop here instead of wrapping round.
constexpr std::int64_t MAX_WHOLE = std::numeric_limits<std::int64_t>::max();

TEST(ClassChangeCost, DoublesWithEveryChangeAndSaturates) {
    struct Case {
        std::int64_t changes;
        std::int64_t price;
    };
    // The price is 50 times 2 to the power of the count. At 57 that is about 7.2e18 and still
    // fits; at 58 it would be about 1.4e19, past the limit of about 9.2e18. From 63 on the power
    // itself no longer fits, and from 64 the shift would be undefined, so those counts need their
    // own rows. Negative counts are priced like zero.
    const Case cases[] = {
        {0, 50},
        {1, 100},
        {2, 200},
        {3, 400},
        {57, 50 * (std::int64_t{1} << 57)},
        {58, MAX_WHOLE},
        {62, MAX_WHOLE},
        {63, MAX_WHOLE},
        {64, MAX_WHOLE},
        {MAX_WHOLE, MAX_WHOLE},
        {-1, 50},
        {std::numeric_limits<std::int64_t>::min(), 50},
    };
    for (const auto& c : cases) {
        game_state = Json::object();
        game_state["class_changes"] = c.changes;
        EXPECT_EQ(get_class_change_cost(), c.price) << c.changes;
    }
    // A state without the key is priced like a count of zero.
    game_state = Json::object();
    EXPECT_EQ(get_class_change_cost(), 50) << "absent";
}

class ClassChangeTest : public test::RulesTest {
  protected:
    // A player of level 7 with some experience, a training under way, an artifact and bonuses:
    // the change may touch only what it names.
    void start_as(const char* combat_type, const char* player_class, std::int64_t changes,
                  std::int64_t rubies) {
        // A null type leaves the key out altogether, which differs from storing an empty value.
        // Keys are only written here, not cleared, so a test that calls this in a loop has to
        // empty game_state first.
        if (combat_type) {
            game_state["combat_type"] = combat_type;
        }
        game_state["player_class"] = player_class;
        game_state["class_changes"] = changes;
        game_state["rubies"] = rubies;
        game_state["combat_level"] = 7;
        game_state["combat_xp"] = 40;
        game_state["spell_damage_bonus"] = 5;
        game_state["artifacts"] = Json::parse(R"([{"type": "crystal"}])");
        // A spell is being learned although the player is outside the library; tests that need the
        // player inside set in_library after this call.
        game_state["library"] = Json::parse(
            R"({"in_library": false, "level": 3, "learning_spell": {"name": "Purify"},
                "learning_start_time": 100.0, "learning_end_time": 1000.0})");
        // Spellcasters get one known spell so that a reset shows. A weapon user starts with an
        // empty list, which looks the same kept or reset.
        game_state["learned_spells"] =
            std::string(player_class) == "weapon_user"
                ? Json::array()
                : Json::parse(R"([{"name": "Holy Smite", "damage": 50, "upgrade_level": 0}])");
    }

    // Leaves out combat_level and in_library, which a change of type may alter; their tests check
    // them directly.
    void expect_untouched_by_the_change() {
        EXPECT_EQ(game_state["combat_xp"], 40);
        EXPECT_EQ(game_state["spell_damage_bonus"], 5);
        EXPECT_EQ(game_state["artifacts"].size(), 1u);
        EXPECT_EQ(game_state["library"]["learning_spell"]["name"], "Purify");
        EXPECT_EQ(game_state["library"]["level"], 3);
    }
};

TEST_F(ClassChangeTest, PricesTextsAndResetsOfEachChange) {
    struct Case {
        const char* name;
        const char* from_type;  // nullptr: a new player without the key
        const char* from_class;
        std::int64_t changes;
        std::int64_t rubies;
        const char* to_type;
        const char* to_class;
        bool success;
        std::int64_t rubies_after;
        std::vector<std::string> spoken;
        std::int64_t changes_after;
        std::int64_t level_after;
        const char* class_after;
        // Whether the list equals the one before the change. It is also true where an empty list
        // was reset.
        bool spells_kept;
    };
    // A type change is free at a count of zero or below, although get_class_change_cost() gives 50
    // there; after that it costs 100, 200 and so on. Turning spellcaster with a new class gives
    // two spoken lines, one for the type and one for the class. Turning weapon user ignores the
    // class asked for and stores weapon_user. A negative count becomes 1, not one more than it
    // was.
    const Case cases[] = {
        {"first switch is free whatever the rubies",
         nullptr,
         "weapon_user",
         0,
         0,
         "spellcaster",
         "cleric",
         true,
         0,
         {"Class changed to spellcaster. Combat level reset.",
          "Spellcaster class changed to cleric. All spells reset."},
         1,
         1,
         "cleric",
         true},
        {"switching back is refused one ruby short",
         "spellcaster",
         "cleric",
         1,
         99,
         "weapon_user",
         "cleric",
         false,
         99,
         {},
         1,
         7,
         "cleric",
         true},
        {"switching back with the price",
         "spellcaster",
         "cleric",
         1,
         100,
         "weapon_user",
         "cleric",
         true,
         0,
         {"Class changed to weapon user for 100 rubies. All spells and combat level have been "
          "reset."},
         2,
         1,
         "weapon_user",
         false},
        {"second switch to spellcaster speaks both texts",
         "weapon_user",
         "weapon_user",
         2,
         250,
         "spellcaster",
         "mage",
         true,
         50,
         {"Class changed to spellcaster for 200 rubies. Combat level reset.",
          "Spellcaster class changed to mage. All spells reset."},
         3,
         1,
         "mage",
         true},
        {"a paid switch refused keeps the class too",
         "weapon_user",
         "weapon_user",
         2,
         199,
         "spellcaster",
         "mage",
         false,
         199,
         {},
         2,
         7,
         "weapon_user",
         true},
        {"free switch back from an old spellcaster save",
         "spellcaster",
         "druid",
         0,
         0,
         "weapon_user",
         "druid",
         true,
         0,
         {"Class changed to weapon user. Combat level reset."},
         1,
         1,
         "weapon_user",
         false},
        {"class only: free, keeps level and rubies, forgets spells",
         "spellcaster",
         "cleric",
         2,
         5,
         "spellcaster",
         "druid",
         true,
         5,
         {"Spellcaster class changed to druid. All spells reset."},
         2,
         7,
         "druid",
         false},
        {"nothing chosen differs",
         "spellcaster",
         "mage",
         3,
         5,
         "spellcaster",
         "mage",
         true,
         5,
         {},
         3,
         7,
         "mage",
         true},
        {"a weapon user saving unchanged",
         nullptr,
         "weapon_user",
         0,
         0,
         "weapon_user",
         "cleric",
         true,
         0,
         {},
         0,
         7,
         "weapon_user",
         true},
        {"a negative count reads as no change yet",
         "weapon_user",
         "weapon_user",
         -4,
         0,
         "spellcaster",
         "mage",
         true,
         0,
         {"Class changed to spellcaster. Combat level reset.",
          "Spellcaster class changed to mage. All spells reset."},
         1,
         1,
         "mage",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes weapons_disabled from the previous case, on which the check for its absence
        // depends.
        game_state = Json::object();
        speech->lines.clear();
        start_as(c.from_type, c.from_class, c.changes, c.rubies);
        // A copy taken before the call, as the change may replace the list in game_state.
        Json spells_before = game_state["learned_spells"];

        ClassChangeResult result = change_combat_type_and_class(c.to_type, c.to_class);

        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.spoken, c.spoken);
        // The lines in the result must be the very ones spoken, in the same order.
        EXPECT_EQ(speech->texts(), c.spoken);
        for (const auto& line : speech->lines) {
            EXPECT_EQ(line.character, "narrator");
        }
        EXPECT_EQ(game_state["rubies"], c.rubies_after);
        EXPECT_EQ(game_state["class_changes"], c.changes_after);
        EXPECT_EQ(game_state["combat_level"], c.level_after);
        EXPECT_EQ(game_state["player_class"], c.class_after);
        if (c.spells_kept) {
            EXPECT_EQ(game_state["learned_spells"], spells_before);
        } else {
            EXPECT_EQ(game_state["learned_spells"], Json::array());
        }
        // In this table a moved count marks a real change of type. A success with the count
        // unchanged is a change of class alone or no change, and neither may write
        // weapons_disabled.
        if (c.success && c.changes_after != c.changes) {
            bool spellcaster = std::string(c.to_type) == "spellcaster";
            EXPECT_EQ(game_state["combat_type"], c.to_type);
            EXPECT_EQ(game_state["weapons_disabled"], spellcaster);
        } else {
            EXPECT_FALSE(game_state.contains("weapons_disabled"));
        }
        expect_untouched_by_the_change();
        EXPECT_EQ(saves->auto_saves, 0) << "the dialog saves, not the rule";
    }
}

TEST_F(ClassChangeTest, ARefusalNamesThePriceAndTheRubiesAndChangesNothing) {
    // Three changes make the price 50 * 8 = 400, so 399 is one ruby short.
    start_as("spellcaster", "mage", 3, 399);
    Json before = game_state;

    ClassChangeResult result = change_combat_type_and_class("weapon_user", "druid");

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.price, 400);
    EXPECT_EQ(result.rubies, 399);
    EXPECT_EQ(result.refusal_title, "Insufficient Rubies");
    EXPECT_EQ(result.refusal_message, "Class change costs 400 rubies. You have 399 rubies.");
    // Compares the whole state, so a partial change before the refusal would show, such as a new
    // class or a raised count.
    EXPECT_EQ(game_state, before);
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(ClassChangeTest, TheLargestPriceIsRefusedAndPaidWithoutOverflow) {
    // 70 changes put the price at the ceiling, and the player has one ruby less. A price that
    // wrapped round could come out small or negative and let the change through.
    start_as("spellcaster", "mage", 70, MAX_WHOLE - 1);
    ClassChangeResult refused = change_combat_type_and_class("weapon_user", "mage");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.refusal_message, "Class change costs " + std::to_string(MAX_WHOLE) +
                                           " rubies. You have " + std::to_string(MAX_WHOLE - 1) +
                                           " rubies.");

    // The refusal left the player a spellcaster, so the second call is again a change of type, now
    // with exactly the price.
    game_state["rubies"] = MAX_WHOLE;
    game_state["class_changes"] = MAX_WHOLE;
    EXPECT_TRUE(change_combat_type_and_class("weapon_user", "mage").success);
    EXPECT_EQ(game_state["rubies"], 0);
    // The count stays at its maximum; adding one would overflow.
    EXPECT_EQ(game_state["class_changes"], MAX_WHOLE);
}

TEST_F(ClassChangeTest, BecomingAWeaponUserInsideTheLibraryLeavesIt) {
    start_as("spellcaster", "cleric", 1, 100);
    // Set after start_as(), which puts the player outside.
    game_state["library"]["in_library"] = true;

    ASSERT_TRUE(change_combat_type_and_class("weapon_user", "cleric").success);

    EXPECT_EQ(game_state["library"]["in_library"], false);
    // Leaving the library stops its music, once and with no other sound. The spell being learned
    // stays in place, as the next check confirms.
    EXPECT_EQ(sound->calls, std::vector<std::string>{"stop_music"});
    expect_untouched_by_the_change();
}

TEST_F(ClassChangeTest, OnlyLeavingSpellcastingTakesThePlayerOutOfTheLibrary) {
    struct Case {
        const char* name;
        bool inside;
        std::int64_t rubies;
        const char* to_type;
        const char* to_class;
        bool inside_after;
    };
    // The other side of the test above: staying a spellcaster, being refused at 99 of 100 rubies,
    // or being outside already must leave in_library alone and play or stop nothing.
    const Case cases[] = {
        {"a class change inside", true, 0, "spellcaster", "mage", true},
        {"a refused change inside", true, 99, "weapon_user", "cleric", true},
        {"a change to weapon user outside", false, 100, "weapon_user", "cleric", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_state = Json::object();
        // The recorded calls outlive the reset of game_state, so they are cleared here for each
        // case to be judged on its own.
        sound->calls.clear();
        start_as("spellcaster", "cleric", 1, c.rubies);
        game_state["library"]["in_library"] = c.inside;

        change_combat_type_and_class(c.to_type, c.to_class);

        EXPECT_EQ(game_state["library"]["in_library"], c.inside_after);
        EXPECT_TRUE(sound->calls.empty());
    }
}

}  // namespace
}  // namespace glimmerfen
