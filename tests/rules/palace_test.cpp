/*
 * Drives the palace rules through one shared JSON record, game_state, and checks how production,
 * upgrades, quests and attacks change that record, the speech, the log and the saves. The tests
 * set the time by moving the fixture's clock, and they script chance through random->values, which
 * lists the draws in the order the rules take them. A rule that takes one draw more or less
 * therefore shifts the results that follow. The catalogue tests need no record, and they pin the
 * table order that the scripted draws rely on. The last test runs a whole tick, in which
 * production, quest and attack follow one another.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "rules/game_tick.h"
#include "rules/palace/guard_classes.h"
#include "rules/palace/guard_upgrade.h"
#include "rules/palace/palace.h"
#include "rules/palace/palace_catalogue.h"
#include "rules/palace/palace_visit.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

constexpr double HOUR_MS = 3'600'000.0;
// Both intervals are in milliseconds, like the times stored in the record: 15 minutes between
// quests and 20 between attacks. The tests go to one millisecond before each limit and then
// exactly onto it.
constexpr double QUEST_INTERVAL_MS = 900'000.0;
constexpr double ATTACK_INTERVAL_MS = 1'200'000.0;

// Keeps a copy of the record at every save, so a test can tell what had happened by then.
class SnapshotSaving : public Saving {
  public:
    // The copy is deep, so changes made to game_state after the save don't reach the snapshot.
    void auto_save() override { snapshots.push_back(game_state); }
    // The cloud calls just report success. They add no snapshot, so the snapshot count is the
    // number of auto saves.
    bool save_game_state_to_cloud() override { return true; }
    bool load_game_state_from_cloud() override { return true; }
    std::vector<Json> snapshots;
};

class PalaceTest : public test::RulesTest {
  protected:
    // The record is built after the base fixture is ready, and each test then adds its own guards,
    // clocks and resources on top.
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    // The clock counts seconds but the record stores milliseconds, so tests should take stored
    // times from here.
    double now_ms() const { return clock->seconds * 1000.0; }
    // Gives a live reference into game_state. Reading a missing key through it with [] inserts a
    // null, so a test that a key is absent has to use contains.
    Json& palace() { return game_state["palace"]; }
    // Replaces the whole entry, so an earlier lastCollection is lost unless a new one is passed.
    // Without a stamp the first collection only starts the guard's clock.
    void add_guard(const std::string& name, std::int64_t count, std::int64_t level,
                   std::optional<double> last_collection) {
        palace()["guards"][name] = {{"count", count}, {"level", level}};
        if (last_collection) {
            palace()["guards"][name]["lastCollection"] = *last_collection;
        }
    }
    // Sets just the flag, with no payout, speech, music or save. It hides the game function of the
    // same name inside these tests.
    void enter_palace() { palace()["in_palace"] = true; }
    // Neither a quest nor an attack is due.
    void settle_palace_clocks() {
        palace()["lastQuestTime"] = now_ms();
        palace()["lastCombatTime"] = now_ms();
    }
    SnapshotSaving* install_snapshots() {
        auto saving = std::make_unique<SnapshotSaving>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty. It is
        // valid for as long as the installed object lives.
        SnapshotSaving* raw = saving.get();
        install_saving(std::move(saving));
        // After this call a test has to look at the snapshots, since saves->auto_saves can no
        // longer be read.
        saves = nullptr;
        return raw;
    }
};

// --- production ---

TEST_F(PalaceTest, GuardsPayForTheTimeSinceTheirLastCollection) {
    struct Case {
        const char* guard;
        std::int64_t count, level;
        double hours;
        std::int64_t bubbles, diamonds;
    };
    // Pay is count x level x hourly rate x hours, cut to a whole number. Two Shadow Beasts at
    // level 2 for half an hour give 2 x 2 x 3 x 0.5 = 6 diamonds, and 0.99 of a bubble pays
    // nothing.
    const Case cases[] = {
        {"warrior", 10, 1, 1.0, 20, 0},    {"archer", 3, 2, 0.5, 4, 0},  // 4.5 truncated
        {"mage", 1, 1, 0.99, 0, 0},        {"monster", 2, 1, 2.0, 12, 0},
        {"Rock Golem", 1, 3, 1.0, 12, 0},  {"Thunder Sprite", 2, 1, 1.0, 3, 0},
        {"Shadow Beast", 2, 2, 0.5, 0, 6}, {"Diamond Thief", 1, 1, 1.0, 0, 5},
        {"Sea Serpent", 7, 1, 1.0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guard);
        // The guards are cleared for each case, so that the one from the case before can't add to
        // the pay.
        palace()["guards"] = Json::object();
        set_bubble_balance(0);
        game_state["diamonds"] = 0;
        add_guard(c.guard, c.count, c.level, now_ms() - c.hours * HOUR_MS);
        collect_palace_resources();
        EXPECT_EQ(get_bubble_balance(), c.bubbles);
        EXPECT_EQ(game_state["diamonds"], c.diamonds);
    }
}

// Ten warriors make 20 bubbles an hour, one every 180 seconds, so a one-second collection is worth
// 1/180 of a bubble. If each collection moved the stamp to the present, these fractions would be
// dropped and the hour would pay nothing.
TEST_F(PalaceTest, AnHourOfOneSecondCollectionsPaysWhatAnHourAwayDoes) {
    // Steps of 1300 and 997 ms don't divide an hour evenly, so collections fall at uneven points
    // around each whole bubble.
    for (double step_ms : {1000.0, 1300.0, 997.0}) {
        SCOPED_TRACE(step_ms);
        set_bubble_balance(0);
        add_guard("warrior", 10, 1, now_ms());
        const double end = now_ms() + HOUR_MS;
        while (now_ms() + step_ms < end) {
            clock->advance_ms(step_ms);
            collect_palace_resources();
        }
        // The remaining part of a step lands the clock on the end of the hour, so that each step
        // size covers the same span.
        clock->advance_ms(end - now_ms());
        collect_palace_resources();
        EXPECT_EQ(get_bubble_balance(), 20);
    }
}

TEST_F(PalaceTest, PartOfAUnitCarriesOverToTheNextCollection) {
    // One bubble takes 180,000 ms here, so 270,000 ms is worth 1.5. The collection pays 1 and
    // moves the stamp forward by 180,000 ms, which leaves 90,000 ms unpaid.
    add_guard("warrior", 10, 1, now_ms() - 270'000.0);  // 1.5 units
    collect_palace_resources();
    EXPECT_EQ(get_bubble_balance(), 1);
    EXPECT_DOUBLE_EQ(palace()["guards"]["warrior"]["lastCollection"].get<double>(),
                     now_ms() - 90'000.0);
    // These 90,000 ms and the 90,000 left over make one more whole bubble.
    clock->advance_ms(90'000.0);
    collect_palace_resources();
    EXPECT_EQ(get_bubble_balance(), 2);
}

TEST_F(PalaceTest, ANewGuardEntryIsStampedAndPaysNothingYet) {
    // The new archers have no lastCollection. The first collection sets it to the present, so
    // guards aren't paid for time before they were first seen.
    add_palace_guards("archer", 4);
    add_guard("mage", 0, 1, std::nullopt);
    collect_palace_resources();
    EXPECT_EQ(get_bubble_balance(), 0);
    EXPECT_DOUBLE_EQ(palace()["guards"]["archer"]["lastCollection"].get<double>(), now_ms());
    EXPECT_FALSE(palace()["guards"]["mage"].contains("lastCollection")) << "count 0 is skipped";
    // One hour after the stamp, four archers at 1.5 an hour bring 6 bubbles. The mages still add
    // nothing, as their count is 0.
    clock->advance_ms(HOUR_MS);
    collect_palace_resources();
    EXPECT_EQ(get_bubble_balance(), 6);
}

TEST_F(PalaceTest, ProductionSaturatesAndNothingMovesBackwards) {
    // Count, level and time multiply to far more than 64 bits can hold, and the balance is only 5
    // below its maximum. Both the product and the sum must stop at the limit instead of wrapping
    // to a negative number.
    add_guard("Diamond Thief", std::numeric_limits<std::int64_t>::max(), 1'000'000,
              now_ms() - 1000 * HOUR_MS);
    game_state["diamonds"] = std::numeric_limits<std::int64_t>::max() - 5;
    collect_palace_resources();
    EXPECT_EQ(game_state["diamonds"], std::numeric_limits<std::int64_t>::max());
    // The stamp lies 5 seconds ahead of the clock. It has to stay there, because pulling it back
    // to the present would let the same span be paid twice.
    add_guard("warrior", 1, 1, now_ms() + 5000.0);  // a clock that went backwards
    collect_palace_resources();
    EXPECT_DOUBLE_EQ(palace()["guards"]["warrior"]["lastCollection"].get<double>(),
                     now_ms() + 5000.0);
}

TEST_F(PalaceTest, AddingGuardsCreatesThePalaceAndTheEntry) {
    // With the palace gone from the record, adding guards has to build the whole default
    // structure, including the empty quests and the essence counter.
    game_state.erase("palace");
    add_palace_guards("warrior", 2);
    EXPECT_EQ(palace(), Json::parse(R"({"in_palace": false, "guards": {"warrior":
        {"count": 2, "level": 1}}, "quests": {}, "resources": {"essence": 0}})"));
    // A level and a stamp are set by hand to show that a second hire only raises the count, 2 + 3
    // = 5, and leaves the guard's other fields as they were.
    palace()["guards"]["warrior"]["level"] = 3;
    palace()["guards"]["warrior"]["lastCollection"] = 5.0;
    add_palace_guards("warrior", 3);
    EXPECT_EQ(palace()["guards"]["warrior"],
              Json::parse(R"({"count": 5, "level": 3, "lastCollection": 5.0})"));
    EXPECT_EQ(palace_guard_count(), 5);
    EXPECT_EQ(find_guard_class("archer")->diamondCost, 30);
    // Slime can stand guard and produce, but it isn't for hire. The lookup gives null for such
    // names, so callers have to check before they read a cost.
    EXPECT_EQ(find_guard_class("Slime"), nullptr);
}

// --- catalogues ---

TEST(PalaceCatalogue, GuardClassesForHireAndTheirStats) {
    struct Row {
        const char* key;
        std::int64_t diamonds, rubies, strength, defense, speed, hp;
    };
    const Row rows[] = {
        {"monster", 50, 15, 40, 50, 20, 150},
        {"archer", 30, 10, 35, 20, 45, 90},
        {"warrior", 40, 12, 50, 40, 25, 120},
        {"mage", 35, 13, 45, 25, 30, 100},
    };
    // The sizes must match before the loop indexes both tables. This also makes a newly added
    // class fail here until it gets a row.
    ASSERT_EQ(std::size(GUARD_CLASSES), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const GuardClass& guard = GUARD_CLASSES[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(guard.key, row.key);
        EXPECT_EQ(guard.diamondCost, row.diamonds);
        EXPECT_EQ(guard.rubyBaseCost, row.rubies);
        EXPECT_EQ(guard.baseStats.strength, row.strength);
        EXPECT_EQ(guard.baseStats.defense, row.defense);
        EXPECT_EQ(guard.baseStats.speed, row.speed);
        EXPECT_EQ(guard.baseStats.hp, row.hp);
    }
}

TEST(PalaceCatalogue, WhatEachGuardProducesAnHour) {
    struct Row {
        const char* guard;
        double per_hour;
        const char* resource;
    };
    // WARRIOR earns 1 where warrior earns 2, so names are matched by exact case and a mismatch
    // falls back to 1 bubble an hour.
    const Row rows[] = {
        {"warrior", 2, "bubbles"},       {"archer", 1.5, "bubbles"},
        {"mage", 1, "bubbles"},          {"monster", 3, "bubbles"},
        {"Slime", 1, "bubbles"},         {"Fire Imp", 2, "bubbles"},
        {"Rock Golem", 4, "bubbles"},    {"Thunder Sprite", 1.5, "bubbles"},
        {"Shadow Beast", 3, "diamonds"}, {"Diamond Thief", 5, "diamonds"},
        {"Sea Serpent", 1, "bubbles"},   {"WARRIOR", 1, "bubbles"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guard);
        EXPECT_DOUBLE_EQ(calculate_guard_generation_rate(row.guard, 1), row.per_hour);
        // The rate grows in a straight line with the level: a level 3 archer makes 4.5 an hour.
        // The guard count isn't part of this function.
        EXPECT_DOUBLE_EQ(calculate_guard_generation_rate(row.guard, 3), 3 * row.per_hour);
        EXPECT_EQ(get_guard_resource_type(row.guard), row.resource);
    }
}

TEST(PalaceCatalogue, QuestGiversScrollsAndAttackers) {
    struct Quest {
        const char* giver;
        const char* text;
        const char* resource;
        std::int64_t amount, diamonds;
        double scroll_chance;
        const char* voice;
    };
    // The order counts, since a quest is drawn by index: in the tests below a first draw of 0
    // means Royal Miner and 2 means Crystal Seeker.
    const Quest quests[] = {
        {"Royal Miner", "I've been mining in the palace depths", "stone", 50, 10, 0.1, "merchant"},
        {"Chief Lumberjack", "The palace gardens provided excellent wood", "wood", 40, 8, 0.1,
         "merchant"},
        {"Crystal Seeker", "I found magical crystals in the palace towers", "crystal", 20, 15, 0.15,
         "wizard"},
    };
    ASSERT_EQ(std::size(PALACE_QUEST_TEMPLATES), std::size(quests));
    for (std::size_t i = 0; i < std::size(quests); ++i) {
        const auto& quest = PALACE_QUEST_TEMPLATES[i];
        SCOPED_TRACE(quests[i].giver);
        EXPECT_EQ(quest.giver, quests[i].giver);
        EXPECT_EQ(quest.text, quests[i].text);
        EXPECT_EQ(quest.resource, quests[i].resource);
        EXPECT_EQ(quest.base_amount, quests[i].amount);
        EXPECT_EQ(quest.base_diamonds, quests[i].diamonds);
        EXPECT_DOUBLE_EQ(quest.scroll_chance, quests[i].scroll_chance);
        EXPECT_EQ(quest.voice, quests[i].voice);
    }

    const std::vector<std::string_view> scrolls(std::begin(SCROLL_TYPES), std::end(SCROLL_TYPES));
    // Scrolls are drawn by index too, so Lightning Trap must stay at position 2 for the scroll
    // test.
    EXPECT_EQ(scrolls, (std::vector<std::string_view>{"Fire Trap", "Ice Trap", "Lightning Trap",
                                                      "Poison Trap"}));

    struct Attacker {
        const char* name;
        std::int64_t hp;
        const char* taunt;
        const char* voice;
    };
    // The attacker is also picked by index, so 0 is the Dark Wizard, 1 the Greedy Merchant and 2
    // the Evil Fairy in the scripted draws below.
    const Attacker attackers[] = {
        {"Dark Wizard", 150, "Your palace will fall to my dark magic!", "wizard"},
        {"Greedy Merchant", 120, "I'll buy your palace for pennies!", "merchant"},
        {"Evil Fairy", 100, "Time to sprinkle some chaos dust!", "fairy"},
    };
    ASSERT_EQ(std::size(PALACE_ATTACKERS), std::size(attackers));
    for (std::size_t i = 0; i < std::size(attackers); ++i) {
        SCOPED_TRACE(attackers[i].name);
        EXPECT_EQ(PALACE_ATTACKERS[i].name, attackers[i].name);
        EXPECT_EQ(PALACE_ATTACKERS[i].base_hp, attackers[i].hp);
        EXPECT_EQ(PALACE_ATTACKERS[i].taunt, attackers[i].taunt);
        EXPECT_EQ(PALACE_ATTACKERS[i].voice, attackers[i].voice);
    }
}

// What one defender deals, read from the attack it loses to the Evil Fairy's 100 HP.
TEST_F(PalaceTest, EachGuardAndTrapDealsItsOwnDamagePerLevel) {
    struct Case {
        const char* what;
        bool trap;
        std::int64_t level, count, damage;
    };
    // Guards deal base x level x count and traps base x level, so a trap's count of 0 is ignored.
    // Three Fire Imps at level 2 use the base of 8 for other kinds: 8 x 2 x 3 = 48. Each total
    // stays under 100, as a win would produce another text.
    const Case cases[] = {
        {"warrior", false, 1, 1, 15}, {"archer", false, 1, 1, 12},   {"mage", false, 1, 1, 10},
        {"monster", false, 1, 1, 8},  {"Fire Imp", false, 2, 3, 48}, {"warrior", false, 3, 2, 90},
        {"spike", true, 1, 0, 20},    {"fire", true, 1, 0, 30},      {"ice", true, 1, 0, 25},
        {"poison", true, 2, 0, 70},   {"net", true, 3, 0, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " level " + std::to_string(c.level));
        // Guards and traps are both cleared, so that the damage comes from a single defender.
        palace()["guards"] = Json::object();
        palace().erase("traps");
        if (c.trap) {
            palace()["traps"] = {{c.what, c.level}};
        } else {
            add_guard(c.what, c.count, c.level, std::nullopt);
        }
        // One draw is enough here: it picks the attacker, and a defeat takes no reward draws.
        random->values = {2};
        PalaceCombatResult result = palace_combat();
        EXPECT_FALSE(result.won);
        EXPECT_EQ(result.announcement, "Palace Attack! Evil Fairy attacks! Your defenses dealt " +
                                           std::to_string(c.damage) +
                                           " damage but the attacker had 100 HP. ");
    }
}

// --- palace visits ---

TEST_F(PalaceTest, EnteringPaysTheGuardsClearsTheDungeonFlagAndPlaysThePalaceMusic) {
    add_guard("warrior", 10, 1, now_ms() - HOUR_MS);
    game_state["dungeon"] = {{"in_dungeon", true}};
    // The qualified name reaches the game's function. The plain name would call the fixture's
    // helper, which only sets the flag.
    glimmerfen::enter_palace();
    EXPECT_EQ(palace()["in_palace"], true);
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(get_bubble_balance(), 20) << "what the guards made while the player was away";
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Entering the palace! Welcome to your royal domain!", "narrator"}}));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"music:palace"});
    EXPECT_EQ(saves->auto_saves, 1);

    // The recorded lines and sounds are cleared so that the next checks see only what leaving
    // causes. The save count isn't reset, so it goes on to 2.
    speech->lines.clear();
    sound->calls.clear();
    leave_palace();
    EXPECT_EQ(palace()["in_palace"], false);
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{{"Leaving the palace. Until next time!", "narrator"}}));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"stop_music"});
    EXPECT_EQ(saves->auto_saves, 2);
}

// --- guard upgrades ---

TEST_F(PalaceTest, TheGuardsDialogListsGuardsOnDutyWithTheirUpgradePrice) {
    // The upgrade price is 15 rubies x the current level, so level 3 costs 45. The archers with
    // count 0 get no row, even though they have a level.
    add_guard("warrior", 2, 3, std::nullopt);
    add_guard("archer", 0, 5, std::nullopt);
    // An entry without a level counts as level 1 and costs 15.
    palace()["guards"]["Fire Imp"] = {{"count", 1}};
    add_guard("mage", 4, 1, now_ms());
    auto rows = palace_guard_rows();
    // The loop below indexes rows by the expected table, so a wrong size has to end the test here.
    // Rows come in the order the guards were added.
    ASSERT_EQ(rows.size(), 3u);
    const std::tuple<const char*, std::int64_t, std::int64_t, std::int64_t> expected[] = {
        {"warrior", 2, 3, 45}, {"Fire Imp", 1, 1, 15}, {"mage", 4, 1, 15}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [guard, count, level, cost] = expected[i];
        EXPECT_EQ(rows[i].guard_class, guard);
        EXPECT_EQ(rows[i].count, count);
        EXPECT_EQ(rows[i].level, level);
        EXPECT_EQ(rows[i].upgrade_cost, cost);
    }
    palace()["guards"] = {{"archer", {{"count", 0}, {"level", 1}}}};
    EXPECT_TRUE(palace_guard_rows().empty()) << "only guards with a count get a row";
}

TEST_F(PalaceTest, AnUpgradeBuysLevelsOneByOneWhileTheRubiesLast) {
    struct Case {
        std::int64_t level;  // as stored, maybe damaged
        std::int64_t rubies;
        bool success;
        std::string message;
        std::int64_t new_level, rubies_left;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Each level costs 15 x the level it starts from. From level 3, 200 rubies pay 45 + 60 + 75 =
    // 180, and the 20 left don't cover the next 90. Stored levels below 1 count as 1, so -7 with
    // 45 rubies pays 15 + 30 and reaches level 3.
    const Case cases[] = {
        {3, 100, true, "Upgraded Warrior guards 1 level to level 4 for 45 rubies!", 4, 55},
        {3, 200, true, "Upgraded Warrior guards 3 levels to level 6 for 180 rubies!", 6, 20},
        {3, 44, false, "Need 45 rubies to upgrade. You have 44 rubies.", 3, 44},
        {0, 15, true, "Upgraded Warrior guards 1 level to level 2 for 15 rubies!", 2, 0},
        {-7, 45, true, "Upgraded Warrior guards 2 levels to level 3 for 45 rubies!", 3, 0},
        // A hoard of rubies buys over a billion levels at once, counted without a long loop.
        {1, max, true,
         "Upgraded Warrior guards 1108955786 levels to level 1108955787 for "
         "9223372023088751865 rubies!",
         1108955787, 13766023942},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        add_guard("warrior", 2, c.level, std::nullopt);
        game_state["rubies"] = c.rubies;
        GuardUpgrade result = upgrade_guard("warrior");
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.title, c.success ? "Guard Upgraded" : "Not Enough Rubies");
        // The level is read through the same function that repairs damaged values, and the failed
        // case shows that a refused upgrade changes neither level nor rubies.
        EXPECT_EQ(read_guard_level(palace()["guards"]["warrior"]), c.new_level);
        EXPECT_EQ(game_state["rubies"], c.rubies_left);
    }
    EXPECT_EQ(saves->auto_saves, 0) << "the dialog saves, once its box is closed";
}

// --- palace quests ---

TEST_F(PalaceTest, AQuestIsDueEveryFifteenMinutesWhileInThePalace) {
    // The difference is 899,999 ms, one short of the interval. The player isn't in the palace yet,
    // so even the check's log line must be missing.
    palace()["lastQuestTime"] = now_ms() - QUEST_INTERVAL_MS + 1;
    check_palace_quest();
    EXPECT_TRUE(file_lines("debug.log").empty()) << "outside the palace nothing is checked";

    enter_palace();
    // Inside the palace the check is logged, but one millisecond is still missing, so no quest is
    // spoken.
    check_palace_quest();
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("] Palace quest check - in palace: True, time diff: 899999.0"))
        << log[0];
    EXPECT_TRUE(speech->lines.empty());

    // At exactly 900,000 ms the quest is due. The draws pick the Royal Miner, then 0.5 misses the
    // 0.1 scroll chance.
    clock->advance_ms(1);
    random->values = {0, 0.5};
    check_palace_quest();
    EXPECT_EQ(speech->lines.size(), 1u);
    EXPECT_DOUBLE_EQ(palace()["lastQuestTime"].get<double>(), now_ms());
}

TEST_F(PalaceTest, QuestRewardsGrowWithTheRateAndTheEnhancer) {
    struct Case {
        int quest;
        double rate;
        std::int64_t enhancer;
        const char* spoken;
        const char* voice;
        const char* resource;
        std::int64_t amount, diamonds;
    };
    // The enhancer adds half of the base per level, and diamonds are also multiplied by the whole
    // part of rate / 5, at least 1. Crystal Seeker at level 3 gives 20 x 2.5 = 50 crystal. At rate
    // 12 the factor is 2, so the diamonds are 15 x 2.5 x 2 = 75.
    const Case cases[] = {
        {0, 100.0, 0,
         "Royal Miner: I've been mining in the palace depths. Gathered 50 stone and 200 diamonds!",
         "merchant", "stone", 50, 200},
        {1, 4.9, 1,
         "Chief Lumberjack: The palace gardens provided excellent wood. Gathered 60 wood and 12 "
         "diamonds!",
         "merchant", "wood", 60, 12},
        {2, 12.0, 3,
         "Crystal Seeker: I found magical crystals in the palace towers. Gathered 50 crystal and "
         "75 diamonds!",
         "wizard", "crystal", 50, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        // The new palace has no lastQuestTime, which makes a quest due at once in each case. It
        // has no resources either, so the quest must create them.
        palace() = {{"in_palace", true}, {"guards", Json::object()}};
        game_state["diamonds"] = 0;
        game_state["bubbles_per_second"] = c.rate;
        game_state["quest_enhancer_level"] = c.enhancer;
        speech->lines.clear();
        random->values = {static_cast<double>(c.quest), 0.99};
        random->int_bounds_asked.clear();
        check_palace_quest();
        using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
        // The bounds are inclusive, 0 to 2 for three quests. A second pair would mean that a
        // scroll was drawn in spite of the 0.99.
        EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 2}}));
        EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{c.spoken, c.voice}}));
        EXPECT_EQ(palace()["resources"], Json({{c.resource, c.amount}}));
        EXPECT_EQ(game_state["diamonds"], c.diamonds);
        EXPECT_TRUE(file_lines("debug.log")
                        .back()
                        .ends_with(std::string("] Palace quest generated: ") + c.spoken));
    }
}

TEST_F(PalaceTest, TheQuestIsSavedBeforeItsRewardIsGiven) {
    // The snapshot is the only way to see the order, because after the call both the save and the
    // reward are done.
    SnapshotSaving* saving = install_snapshots();
    enter_palace();
    palace()["resources"] = {{"stone", 7}};
    random->values = {0, 0.99};
    check_palace_quest();
    ASSERT_EQ(saving->snapshots.size(), 1u);
    const Json& saved = saving->snapshots[0];
    // The saved record already has the new quest time but still 7 stone and no diamonds. Loading
    // that save can't make the same quest due again at once.
    EXPECT_DOUBLE_EQ(saved["palace"]["lastQuestTime"].get<double>(), now_ms());
    EXPECT_EQ(saved["palace"]["resources"]["stone"], 7);
    EXPECT_EQ(saved["diamonds"], 0);
    EXPECT_EQ(palace()["resources"]["stone"], 57);
    EXPECT_EQ(game_state["diamonds"], 10);
}

TEST_F(PalaceTest, AScrollIsFoundOnceAndOnlyReportedTheFirstTime) {
    enter_palace();
    // 0.149 is just under Crystal Seeker's 0.15 chance, so a third draw follows to choose the
    // scroll.
    random->values = {2, 0.149, 2};  // Crystal Seeker, scroll found, Lightning Trap
    check_palace_quest();
    using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 2}, {0, 3}})) << "one of four scrolls";
    EXPECT_EQ(speech->lines.back().text,
              "Crystal Seeker: I found magical crystals in the palace towers. Gathered 20 crystal "
              "and 15 diamonds! Found a Lightning Trap! You can now build this trap.");
    EXPECT_EQ(palace()["scrolls"], Json::array({"Lightning Trap"}));

    clock->advance_ms(QUEST_INTERVAL_MS);
    // A draw of 0.0 finds a scroll again, and it is the same one. The scroll is neither announced
    // nor stored twice, while the quest's stone and diamonds are given as usual.
    random->values = {0, 0.0, 2};
    check_palace_quest();
    EXPECT_EQ(speech->lines.back().text,
              "Royal Miner: I've been mining in the palace depths. Gathered 50 stone and 10 "
              "diamonds!");
    EXPECT_EQ(palace()["scrolls"], Json::array({"Lightning Trap"}));
    EXPECT_EQ(palace()["resources"], Json({{"crystal", 20}, {"stone", 50}}));
}

TEST_F(PalaceTest, AFailingQuestIsLoggedAndItsClockStaysSet) {
    enter_palace();
    // A string in place of the resource object makes the reward step fail. The error must end up
    // in the log and not escape to the caller.
    palace()["resources"] = "damaged";
    random->values = {0};
    check_palace_quest();
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("] Palace quest error: "), std::string::npos) << log[1];
    // The clock was set before the failure, so a damaged record is tried again after a full
    // interval and not at each check.
    EXPECT_DOUBLE_EQ(palace()["lastQuestTime"].get<double>(), now_ms());
}

// --- attacks ---

TEST_F(PalaceTest, AttacksComeEveryTwentyMinutesWhileInThePalace) {
    EXPECT_EQ(check_palace_combat(), std::nullopt);
    // No lastCombatTime is stored yet, so the first check inside the palace starts an attack
    // straight away.
    enter_palace();
    random->values = {2};  // Evil Fairy, no guards: a defeat that takes nothing
    auto first = check_palace_combat();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first,
              "Palace Attack! Evil Fairy attacks! Your defenses dealt 0 damage but the attacker "
              "had 100 HP. ");
    // Only the taunt is spoken by the check. The announcement is returned, and speaking it is left
    // to the caller.
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{{"Time to sprinkle some chaos dust!", "fairy"}}));
    EXPECT_EQ(saves->auto_saves, 2) << "the attack saves, and so does its check";
    EXPECT_TRUE(file_lines("debug.log")[0].ends_with("] Palace combat triggered"));

    // One millisecond before the interval ends there is no attack, and at exactly 1,200,000 ms
    // there is one.
    clock->advance_ms(ATTACK_INTERVAL_MS - 1);
    EXPECT_EQ(check_palace_combat(), std::nullopt);
    clock->advance_ms(1);
    random->values = {1};
    auto second = check_palace_combat();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->starts_with("Palace Attack! Greedy Merchant attacks! ")) << *second;
}

TEST_F(PalaceTest, TheAttackerGrowsWithIncomeAndLosesToGuardsAndTraps) {
    game_state["upgrades"]["Auto Popper"]["owned"] = 49;   // income 50
    game_state["upgrades"]["Broken"] = {{"boost", 1000}};  // not owned: no income
    add_guard("warrior", 3, 2, std::nullopt);
    // Only three of these can show a loss or its absence by amount: 9 stone lose the minimum of 1,
    // 25 wood lose 2 and 0 crystal lose nothing. Essence isn't raided, so its 40 stay whole.
    palace()["resources"] = {{"stone", 9}, {"wood", 25}, {"crystal", 0}, {"essence", 40}};
    random->values = {0};
    PalaceCombatResult result = palace_combat();
    EXPECT_FALSE(result.won);
    // The HP is the base x income / 10: 150 x 50 / 10 = 750. The warriors deal 15 x 2 x 3 = 90, so
    // the attack is lost.
    EXPECT_EQ(result.announcement,
              "Palace Attack! Dark Wizard attacks! Your defenses dealt 90 damage but the attacker "
              "had 750 HP. Lost resources: 1 stone, 2 wood. ");
    EXPECT_EQ(palace()["resources"],
              Json({{"stone", 8}, {"wood", 23}, {"crystal", 0}, {"essence", 40}}));
    EXPECT_EQ(saves->auto_saves, 1);

    // The pets' factor counts as well: 50 x 1.2 = 60 income, 900 HP.
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    // With no resources left to take, the announcement ends after the HP and has no list of
    // losses.
    palace()["resources"] = Json::object();
    random->values = {0};
    EXPECT_EQ(palace_combat().announcement,
              "Palace Attack! Dark Wizard attacks! Your defenses dealt 90 damage but the attacker "
              "had 900 HP. ");
    game_state.erase("pets");

    // Guards of other kinds and traps join the defence.
    add_guard("Slime", 3, 2, std::nullopt);                     // 8 x 2 x 3
    add_guard("archer", 0, 9, std::nullopt);                    // no guards, no damage
    palace()["traps"] = {{"fire", 2}, {"ice", 0}, {"net", 1}};  // 60 + 15
    // Without the upgrade and the pet the income is so low that the Evil Fairy keeps her base 100
    // HP. The defence deals 90 + 48 + 60 + 15 = 213 and wins. The two draws of 0.99 refuse
    // diamonds and rubies.
    game_state["upgrades"]["Auto Popper"]["owned"] = 0;
    random->values = {2, 0.99, 0.99};
    result = palace_combat();
    EXPECT_TRUE(result.won);
    EXPECT_TRUE(
        result.announcement.starts_with("Palace Attack! Evil Fairy attacks! Your "
                                        "defenses dealt 213 damage and defeated"))
        << result.announcement;
}

TEST_F(PalaceTest, VictoryRewardsComeInTheirOrderAndGrowWithTheTreasureFinder) {
    struct Case {
        double treasure_chance;
        std::int64_t combat_xp;
        std::vector<double> draws;  // attacker, diamond chance [, r], ruby chance [, r]
        std::string rewards;
        std::int64_t bubbles, diamonds, rubies, level, xp;
    };
    // The base chances are 0.7 for diamonds and 0.4 for rubies, and a draw has to be below the
    // chance, so exactly 0.7 and 0.4 win nothing. Each treasure finder level adds a tenth of the
    // base: at 2 they are 0.84 and 0.48, so 0.83 and 0.47 succeed, each followed by a draw for the
    // amount.
    const Case cases[] = {
        {0,
         0,
         {0, 0.7, 0.4},
         "Rune chest: 100 bubbles Gained 10 combat XP. Combat level: 1 (10/100 XP).. ",
         100,
         0,
         0,
         1,
         10},
        {2,
         0,
         {0, 0.83, 0.5, 0.47, 0.99},
         "Rune chest: 200 bubbles Gained 10 combat XP. Combat level: 1 (10/100 XP)., 30 "
         "diamonds, 18 rubies. ",
         200,
         30,
         18,
         1,
         10},
        // Just above each chance with the treasure finder at 2 (0.84 and 0.48): no diamonds,
        // no rubies.
        {2,
         0,
         {0, 0.841, 0.481},
         "Rune chest: 200 bubbles Gained 10 combat XP. Combat level: 1 (10/100 XP).. ",
         200,
         0,
         0,
         1,
         10},
        {0,
         95,
         {0, 0.0, 0.0, 0.9},
         "Rune chest: 100 bubbles Gained 10 combat XP and leveled up! Combat level: 2., 10 "
         "diamonds. ",
         100,
         10,
         0,
         2,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewards);
        set_bubble_balance(0);
        game_state["diamonds"] = 0;
        game_state["rubies"] = 0;
        // Level and XP persist between cases and have to be reset. In the last case 95 + 10 = 105
        // XP passes the 100 needed, which gives level 2 with 5 left over.
        game_state["combat_level"] = 1;
        game_state["combat_xp"] = c.combat_xp;
        game_state["treasure_chance"] = c.treasure_chance;
        add_guard("warrior", 10, 1, std::nullopt);  // exactly the Dark Wizard's 150 HP
        random->values.assign(c.draws.begin(), c.draws.end());
        PalaceCombatResult result = palace_combat();
        // Damage equal to the attacker's HP is enough to win.
        EXPECT_TRUE(result.won);
        // Rewards are joined by commas and closed by a full stop. The XP text ends with its own
        // full stop, which is where the double stop and the stop before a comma come from.
        EXPECT_EQ(result.announcement,
                  "Palace Attack! Dark Wizard attacks! Your defenses dealt 150 damage and "
                  "defeated the attacker! " +
                      c.rewards);
        EXPECT_EQ(get_bubble_balance(), c.bubbles);
        EXPECT_EQ(game_state["diamonds"], c.diamonds);
        EXPECT_EQ(game_state["rubies"], c.rubies);
        EXPECT_EQ(game_state["combat_level"], c.level);
        EXPECT_EQ(game_state["combat_xp"], c.xp);
    }
}

TEST_F(PalaceTest, ADefeatTakesATenthOfEachRaidedResourceAndAtLeastOne) {
    struct Case {
        std::int64_t stone;
        std::int64_t left;
        const char* lost;
    };
    // A tenth is cut to a whole number but is at least 1: 25 loses 2, and both 9 and 1 lose 1.
    // Amounts of zero or less are left alone and not mentioned.
    const Case cases[] = {{9, 8, "Lost resources: 1 stone. "},
                          {25, 23, "Lost resources: 2 stone. "},
                          {1, 0, "Lost resources: 1 stone. "},
                          {0, 0, ""},
                          {-4, -4, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stone);
        palace()["resources"] = {{"stone", c.stone}};
        random->values = {1};
        PalaceCombatResult result = palace_combat();
        EXPECT_FALSE(result.won);
        EXPECT_EQ(result.announcement,
                  std::string("Palace Attack! Greedy Merchant attacks! Your defenses dealt 0 "
                              "damage but the attacker had 120 HP. ") +
                      c.lost);
        EXPECT_EQ(palace()["resources"]["stone"], c.left);
    }
    // A defeat must also work when there are no resources at all, and it must not create the key.
    // The check uses contains because reading through [] would add it.
    palace().erase("resources");
    random->values = {1};
    EXPECT_FALSE(palace_combat().won);
    EXPECT_FALSE(palace().contains("resources"));
}

// --- the tick ---

TEST_F(PalaceTest, TheFirstPalaceTickGivesAQuestThenAnAttack) {
    SnapshotSaving* saving = install_snapshots();
    enter_palace();
    add_guard("warrior", 10, 1, now_ms() - HOUR_MS);
    // This marks the status announcement as just made, so that it doesn't add a line to the three
    // expected here.
    game_state["last_status_announcement"] = now_ms();
    // quest: Royal Miner, no scroll; attack: Evil Fairy (100 HP) beaten by 150 damage, no
    // diamonds, no rubies; the payout's chest: none.
    random->values = {0, 0.99, 2, 0.99, 0.99, 0.99};
    run_game_tick(false);

    ASSERT_EQ(speech->lines.size(), 3u);
    EXPECT_EQ(speech->lines[0],
              (test::SpokenLine{"Royal Miner: I've been mining in the palace depths. Gathered 50 "
                                "stone and 10 diamonds!",
                                "merchant"}));
    EXPECT_EQ(speech->lines[1], (test::SpokenLine{"Time to sprinkle some chaos dust!", "fairy"}));
    // The tick speaks the text that the attack check returned, in the narrator's voice and after
    // the attacker's taunt.
    EXPECT_EQ(speech->lines[2],
              (test::SpokenLine{"Palace Attack! Evil Fairy attacks! Your defenses dealt 150 damage "
                                "and defeated the attacker! Rune chest: 100 bubbles Gained 10 "
                                "combat XP. Combat level: 1 (10/100 XP).. ",
                                "narrator"}));
    // The guards were paid before the quest's save; the quest's reward came after it.
    ASSERT_EQ(saving->snapshots.size(), 3u);
    EXPECT_EQ(saving->snapshots[0]["bubbles"], 20);
    EXPECT_EQ(saving->snapshots[0]["diamonds"], 0);
    // The quest's 10 diamonds first show up in the attack's save, since the quest saves before it
    // rewards.
    EXPECT_EQ(saving->snapshots[1]["diamonds"], 10);
    EXPECT_EQ(get_bubble_balance(), 20 + 100 + 1) << "guards, rune chest and the tick's payout";
    EXPECT_FALSE(game_state.contains("current_quest")) << "no village quest in the palace";
}

}  // namespace
}  // namespace glimmerfen
