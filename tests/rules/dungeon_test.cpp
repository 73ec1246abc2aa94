/*
 * Checks the dungeon rules from monster stats to entering and leaving, all working on the one
 * global game_state record. An encounter turns pet and gun levels into a player level, the level
 * into a tier of monsters, and a random draw into one monster, which a fight then beats or lets
 * escape. Fights take their random numbers from a scripted queue, so the order of values in
 * random->values must match the order in which the rules draw. The clock is moved by hand, and
 * speech, sound and saves are recorded for comparison. Those recorders keep what they collect
 * until a test clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/dungeon/dungeon.h"
#include "rules/dungeon/dungeon_visit.h"
#include "rules/game_tick.h"
#include "rules/palace/palace.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;

class DungeonTest : public test::RulesTest {
  protected:
    // The base fixture is set up first, then the default record is written. The tests lean on
    // those defaults: a dungeon map on floor 1 with no resources map yet, and an empty weapons
    // map.
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    // The clock counts seconds while the dungeon and palace records store milliseconds, so
    // timestamps have to pass through this conversion before they are stored or compared.
    double now_ms() const { return clock->seconds * 1000.0; }
    // The name must be one from the monster table. An unknown name gives an empty optional, and
    // dereferencing that is undefined.
    static Monster monster(const char* name, std::int64_t level = 1) {
        return *calculate_monster_stats(name, level);
    }
    // Checked after each row: the next row's script would otherwise hide leftovers.
    void expect_every_draw_used() {
        EXPECT_TRUE(random->values.empty())
            << random->values.size() << " scripted draws were left unused";
    }
    // One spell of 60 damage is enough to separate both outcomes: it beats a level 1 Slime with 50
    // hit points and fails against a Crystal Titan with 120.
    void learn_fireball() {
        game_state["combat_type"] = "spellcaster";
        game_state["player_class"] = "mage";
        game_state["learned_spells"] =
            Json::array({{{"name", "Fireball"}, {"damage", 60}, {"element", "fire"}}});
    }
};

// The factor is 1 + 0.3 x (level - 1) and the product is cut down to a whole number, not rounded.
// An imp's damage at level 2 is 12 x 1.3 = 15.6, stored as 15. Computing the factor in another
// order or precision can move the level 10 row by one.
TEST(DungeonMonsters, StatsGrowByThreeTenthsALevelInDoublePrecision) {
    struct Row {
        std::int64_t level;
        std::int64_t imp_hp, imp_damage, titan_hp;
    };
    // At level 10 the factor is just below 3.7: 221 and 443, not 222 and 444.
    const Row rows[] = {
        {1, 60, 12, 120},  {2, 78, 15, 156},   {3, 96, 19, 192},  {4, 114, 22, 228},
        {5, 132, 26, 264}, {6, 150, 30, 300},  {7, 168, 33, 336}, {8, 186, 37, 372},
        {9, 204, 40, 408}, {10, 221, 44, 443},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        auto imp = calculate_monster_stats("Fire Imp", row.level);
        ASSERT_TRUE(imp);
        EXPECT_EQ(imp->hp, row.imp_hp);
        EXPECT_EQ(imp->damage, row.imp_damage);
        EXPECT_EQ(imp->element, "fire");
        EXPECT_EQ(calculate_monster_stats("Crystal Titan", row.level)->hp, row.titan_hp);
    }
    EXPECT_EQ(calculate_monster_stats("Slime", 2)->hp, 65);
    EXPECT_EQ(calculate_monster_stats("Rock Golem", 4)->hp, 190);
    // A name outside the table is reported by an empty result rather than by a monster with zero
    // stats.
    EXPECT_FALSE(calculate_monster_stats("Dragon", 1));
}

TEST(DungeonMonsters, EveryRowHoldsItsElementStrengthAndSpoils) {
    struct Row {
        const char* name;
        const char* element;
        std::int64_t hp;
        std::int64_t damage;
        std::vector<std::pair<std::string, std::int64_t>> resources;
    };
    const Row rows[] = {
        {"Slime", "water", 50, 10, {{"stone", 5}, {"wood", 3}}},
        {"Fire Imp", "fire", 60, 12, {{"stone", 4}, {"crystal", 2}}},
        {"Rock Golem", "earth", 100, 8, {{"stone", 10}, {"iron", 3}}},
        {"Thunder Sprite", "lightning", 45, 15, {{"wood", 5}, {"crystal", 3}}},
        {"Shadow Beast", "shadow", 70, 13, {{"crystal", 5}, {"iron", 2}}},
        {"Light Guardian", "light", 80, 11, {{"wood", 4}, {"crystal", 4}}},
        {"Wind Wraith", "wind", 55, 14, {{"stone", 3}, {"wood", 6}}},
        {"Void Stalker", "cosmic", 90, 16, {{"essence", 4}, {"crystal", 3}}},
        {"Crystal Titan", "crystal", 120, 9, {{"crystal", 8}, {"iron", 4}}},
    };
    // This has to stop the test on failure, because the loop indexes the real table with the row
    // number and a shorter table would be read past its end.
    ASSERT_EQ(std::size(DUNGEON_MONSTERS), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DUNGEON_MONSTERS[i].name, row.name) << "table order";
        // At level 1 a monster is met exactly as the table holds it.
        auto met = calculate_monster_stats(row.name, 1);
        ASSERT_TRUE(met);
        EXPECT_EQ(met->name, row.name);
        EXPECT_EQ(met->element, row.element);
        EXPECT_EQ(met->hp, row.hp);
        EXPECT_EQ(met->damage, row.damage);
        // The resources are copied into plain pairs so that one vector comparison covers names,
        // amounts and their order. The order matters because a victory announces and stores the
        // spoils in it.
        std::vector<std::pair<std::string, std::int64_t>> resources;
        for (const auto& each : met->resources) {
            resources.emplace_back(std::string(each.resource), each.amount);
        }
        EXPECT_EQ(resources, row.resources);
    }
    // The tier sizes must add up to the table size, so a monster added to the table but to no tier
    // fails here.
    std::size_t in_tiers = 0;
    for (const auto& tier : DUNGEON_TIERS) {
        in_tiers += tier.size();
    }
    EXPECT_EQ(in_tiers, std::size(DUNGEON_MONSTERS)) << "every monster can be met";
}

// Levels up to 3, including negative ones, choose among two monsters, levels 4 to 6 among three,
// and levels from 7 upwards among four. The recorded bounds are inclusive, so the highest index is
// the tier size less one.
TEST_F(DungeonTest, TheTierFollowsThePlayerLevelAndEveryChoiceDraws) {
    struct Row {
        std::int64_t level;
        std::int64_t last;  // the highest index asked for
        const char* last_monster;
    };
    const Row rows[] = {{-1, 1, "Fire Imp"},      {1, 1, "Fire Imp"},
                        {3, 1, "Fire Imp"},       {4, 2, "Shadow Beast"},
                        {6, 2, "Shadow Beast"},   {7, 3, "Crystal Titan"},
                        {10, 3, "Crystal Titan"}, {1'000'000, 3, "Crystal Titan"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        // The recorder keeps adding to this list, so without clearing it the bounds of earlier
        // rows would break the comparison below.
        random->int_bounds_asked.clear();
        // The two draws pick the first and the last monster of the tier, which pins both of its
        // ends.
        random->values = {0, static_cast<double>(row.last)};
        std::string first = get_monster_for_level(row.level);
        EXPECT_EQ(get_monster_for_level(row.level), row.last_monster);
        EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, row.last}, {0, row.last}}));
        expect_every_draw_used();
        EXPECT_EQ(first, row.level <= 3   ? "Slime"
                         : row.level <= 6 ? "Rock Golem"
                                          : "Light Guardian");
    }
}

// The pets are averaged first, that result is averaged with the gun's level, and the fraction is
// dropped. Pets 2 and 3 with gun 4 give (2.5 + 4) / 2 = 3.25, so level 3. Having no pets counts as
// 1, which the last row shows: (1 + 13) / 2 = 7.
TEST_F(DungeonTest, ThePlayerLevelAveragesPetsAndTheBubbleGun) {
    struct Row {
        const char* what;
        Json pets;
        Json gun_level;  // null: not stored
        Json weapons;
        std::int64_t level;
    };
    const Row rows[] = {
        {"no pets, no gun", Json::object(), nullptr, Json::object(), 1},
        {"pets 2 and 3, gun 4: 3.25",
         {{"A", {{"level", 2}}}, {"B", {{"level", 3}}}},
         4,
         Json::object(),
         3},
        {"pets 4 and 5, gun 4: 4.25",
         {{"A", {{"level", 4}}}, {"B", {{"level", 5}}}},
         4,
         Json::object(),
         4},
        {"a pet without a level counts as 1",
         {{"A", Json::object()}, {"B", {{"level", 9}}}},
         5,
         Json::object(),
         5},
        {"the gun's level kept in its entry",
         Json::object(),
         nullptr,
         {{"bubble_gun", {{"level", 13}}}},
         7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game_state["pets"] = row.pets;
        game_state["weapons"] = row.weapons;
        // Erasing the key first keeps the previous row's gun level out of this one, and leaves it
        // absent, not null, for rows that store none.
        game_state.erase("bubble_gun_level");
        if (!row.gun_level.is_null()) {
            game_state["bubble_gun_level"] = row.gun_level;
        }
        EXPECT_EQ(dungeon_player_level(), row.level);
    }
}

TEST_F(DungeonTest, AnEncounterDrawsItsMonsterAtThePlayersLevelAndLogsIt) {
    game_state["pets"] = {{"A", {{"level", 7}}}};
    game_state["bubble_gun_level"] = 3;  // level 5
    // Level (7 + 3) / 2 = 5 falls in the middle tier, where index 1 is the Thunder Sprite. The
    // same level then scales its stats by 1 + 0.3 x 4 = 2.2, so its damage is 15 x 2.2 = 33.
    random->values = {1};
    Monster met = encounter_monster();
    EXPECT_EQ(met.name, "Thunder Sprite");
    EXPECT_EQ(met.hp, 99);  // 45 x 2.2
    EXPECT_EQ(met.damage, 33);
    EXPECT_EQ(met.element, "lightning");
    ASSERT_EQ(met.resources.size(), 2u);
    EXPECT_EQ(met.resources[0].resource, "wood");
    auto log = file_lines("debug.log");
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().ends_with("] Monster encounter: Thunder Sprite with 99 HP"))
        << log.back();
}

TEST_F(DungeonTest, AVictoryPaysInTheDrawOrderAndCreatesTheResources) {
    game_state["combat_level"] = 3;
    game_state["weapons"] = {{"lightning_rod", {{"level", 3}}}};
    set_bubble_balance(1000);
    game_state["diamonds"] = 5;
    // The payout must be able to start from a record without a resources map, so this precondition
    // is checked before the fight.
    ASSERT_FALSE(game_state["dungeon"].contains("resources"));
    // reward 100, diamonds found, 2 of them, no capture
    random->values = {100, 0.29, 2, 0.185};
    // Combat level 3 on floor 1 turns the drawn 100 into 100 x 1.6 = 160 bubbles. The draw 0.29 is
    // below the diamond chance of 0.3, so an amount is drawn too. The capture chance at this level
    // is 0.18, which 0.185 just misses.
    DungeonFight fight = fight_monster(monster("Slime"));
    EXPECT_TRUE(fight.victory);
    const std::string opening =
        "Fighting Slime (HP: 50)! Using Lightning Rod, super effective! You deal 108 damage! ";
    EXPECT_EQ(fight.text, opening +
                              "Defeated Slime! Gained 160 bubbles! Found 2 diamonds! Gained 5 "
                              "stone! Gained 3 wood! Gained 10 combat XP. Combat level: 3 "
                              "(10/300 XP). ");
    // Only whole-number draws are recorded here: the reward between 50 and 150, then the diamond
    // amount between 1 and 3. The two chances are drawn as fractions.
    EXPECT_EQ(random->int_bounds_asked, (Bounds{{50, 150}, {1, 3}}));
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{opening, "narrator"}}))
        << "the opening is spoken at once; the caller speaks the whole text";
    EXPECT_EQ(get_bubble_balance(), 1160);
    EXPECT_EQ(game_state["diamonds"], 7);
    // Comparing the dumped text checks the key order as well as the values. Crystal and iron
    // appear with 0 because the map is created with its four basic resources before the spoils are
    // added.
    EXPECT_EQ(game_state["dungeon"]["resources"].dump(),
              R"({"stone":5,"wood":3,"crystal":0,"iron":0})");
    EXPECT_EQ(game_state["dungeon"]["current_floor"], 1);
    EXPECT_EQ(game_state["combat_xp"], 10);
    EXPECT_FALSE(game_state["palace"]["guards"].contains("Slime"));
    EXPECT_EQ(saves->auto_saves, 1);
}

// The reward is draw x floor x (1 + 0.3 x (level - 1)). The fourth row gives 150 x 3 x 2.2 = 990.
TEST_F(DungeonTest, TheRewardScalesByFloorAndCombatLevelNeverBelowTheDraw) {
    struct Row {
        std::int64_t drawn;
        Json floor, level;
        std::int64_t reward;
    };
    const Row rows[] = {
        {50, 1, 3, 80},
        {150, 1, 3, 240},
        {100, 2, 1, 200},
        {150, 3, 5, 990},
        // Damaged saves: a floor or level below 1 counts as 1 rather than taking bubbles.
        {100, 0, 0, 100},
        {100, -3, -2, 100},
        {100, nullptr, nullptr, 100},
    };
    // Damage equal to the hit points is already a win, since a level 1 Slime has exactly 50.
    game_state["bubble_gun_level"] = 5;  // 50 damage: every Slime falls
    for (const auto& row : rows) {
        SCOPED_TRACE(row.drawn);
        game_state["dungeon"]["current_floor"] = row.floor;
        game_state["combat_level"] = row.level;
        // Starting each row from zero lets the balance afterwards stand for the reward itself.
        set_bubble_balance(0);
        // A diamond draw of exactly 0.3 is not below the chance: no diamonds, no amount drawn.
        random->values = {static_cast<double>(row.drawn), 0.3, 0.99};
        fight_monster(monster("Slime"));
        EXPECT_EQ(get_bubble_balance(), row.reward);
        expect_every_draw_used();
    }
}

// The capture chance is read before the win's experience is added. 495 + 10 reaches the 500 needed
// at level 5 and raises the level, so a draw of 0.2001 would succeed against 0.21 if the steps
// were swapped.
TEST_F(DungeonTest, AVoidStalkerAddsEssenceAndTheCaptureUsesTheLevelBeforeTheExperience) {
    struct Row {
        double capture_draw;
        bool captured;
    };
    // Level 5 gives 0.20 before this win's experience and 0.21 after it; the draws sit close to
    // 0.20 so that the base chance and the step per level are pinned too.
    for (const auto& row : {Row{0.1999, true}, Row{0.2001, false}}) {
        SCOPED_TRACE(row.capture_draw);
        // The record is rebuilt for each row because a win changes the level, the experience and
        // the resources, and the first row also leaves a guard behind.
        game_state = Json::object();
        initialize_game_state();
        // The defaults already hold a dungeon map, which initialize_dungeon would leave alone.
        // Erasing it first makes that call create a record whose resources start at zero.
        game_state.erase("dungeon");
        initialize_dungeon();
        game_state["dungeon"]["resources"]["crystal"] = 1;
        game_state["combat_level"] = 5;
        game_state["combat_xp"] = 495;
        game_state["bubble_gun_level"] = 9;  // 90 damage against 90 hit points: a win
        random->values = {50, 0.5, row.capture_draw};
        DungeonFight fight = fight_monster(monster("Void Stalker"));
        EXPECT_TRUE(fight.victory);
        // Crystal grows from 1 to 1 + 3 = 4. Essence is not among the four starting resources, so
        // it is added as a new key at the end.
        EXPECT_EQ(game_state["dungeon"]["resources"].dump(),
                  R"({"stone":0,"wood":0,"crystal":4,"iron":0,"essence":4})");
        EXPECT_TRUE(fight.text.ends_with(
            "Gained 4 essence! Gained 3 crystal! " +
            std::string(row.captured ? "Captured the Void Stalker! It will guard your palace "
                                       "and generate resources! "
                                     : "") +
            "Gained 10 combat XP and leveled up! Combat level: 6. "))
            << fight.text;
        EXPECT_EQ(game_state["palace"]["guards"].contains("Void Stalker"), row.captured);
        expect_every_draw_used();
    }
}

// A guard's entry is keyed by the monster's name. Capturing the same monster again raises only the
// count and keeps lastCollection, so an hour of production not yet collected is not lost.
TEST_F(DungeonTest, ACaptureAddsAGuardThatProducesFromItsCapture) {
    Monster slime = monster("Slime");
    capture_monster(slime);
    const double captured_at = now_ms();
    // The timestamp goes through Json so that it is printed just as the record prints it. A
    // hand-written number could differ in its decimals.
    EXPECT_EQ(game_state["palace"]["guards"]["Slime"].dump(),
              R"({"count":1,"level":1,"lastCollection":)" + Json(captured_at).dump() + "}");
    clock->seconds += 3600;
    capture_monster(slime);
    EXPECT_EQ(game_state["palace"]["guards"]["Slime"]["count"], 2);
    EXPECT_EQ(game_state["palace"]["guards"]["Slime"]["lastCollection"], captured_at);
    EXPECT_TRUE(file_lines("debug.log").back().ends_with("] Captured Slime, now have 2"));

    // Without any palace record the capture makes one.
    game_state.erase("palace");
    capture_monster(monster("Fire Imp"));
    EXPECT_EQ(game_state["palace"]["guards"]["Fire Imp"]["count"], 1);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
}

TEST_F(DungeonTest, AWeakHitLetsTheMonsterEscapeAndSaves) {
    set_bubble_balance(500);
    // The only draw goes to the encounter, where index 1 of the lowest tier is the Fire Imp. The
    // gun's 10 damage is doubled against it, and 20 against 60 hit points loses.
    random->values = {1};
    DungeonFight fight = fight_monster(encounter_monster());
    EXPECT_FALSE(fight.victory);
    EXPECT_EQ(fight.text,
              "Fighting Fire Imp (HP: 60)! Using Bubble Gun, super effective! You deal 20 "
              "damage! The monster had 60 HP but you only dealt 20 damage. It escaped! Upgrade "
              "your bubble gun and pets to get stronger.");
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"Fighting Fire Imp (HP: 60)! Using Bubble Gun, super "
                                       "effective! You deal 20 damage! "});
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_EQ(get_bubble_balance(), 500);
    // A lost fight pays nothing and does not create the resources map either.
    EXPECT_FALSE(game_state["dungeon"].contains("resources"));
    EXPECT_EQ(game_state["weapons"], Json::object()) << "owning nothing stores no bubble gun";
}

// The gun at level 1 deals 10 damage without an advantage and half of that, 5, against the Thunder
// Sprite, where owning a wind bow does not change the choice. In all three rows the damage stays
// below the hit points, so the text goes on with the escape and only its start is compared.
TEST_F(DungeonTest, TheOpeningNamesTheWeaponByItsAdvantage) {
    struct Row {
        const char* monster;
        Json weapons;
        const char* opening;
    };
    const Row rows[] = {
        {"Slime", Json::object(),
         "Fighting Slime (HP: 50)! Using Bubble Gun. You deal 10 damage! "},
        {"Thunder Sprite",
         {{"wind_bow", {{"level", 2}}}},
         "Fighting Thunder Sprite (HP: 45)! Using Bubble Gun, not very effective. You deal 5 "
         "damage! "},
        {"Shadow Beast",
         {{"cosmic_ray", {{"level", 1}}}},
         "Fighting Shadow Beast (HP: 70)! Using Cosmic Ray. You deal 50 damage! "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.monster);
        speech->lines.clear();
        game_state["weapons"] = row.weapons;
        DungeonFight fight = fight_monster(monster(row.monster));
        EXPECT_FALSE(fight.victory);
        EXPECT_TRUE(fight.text.starts_with(row.opening)) << fight.text;
        EXPECT_EQ(speech->texts(), std::vector<std::string>{row.opening});
    }
}

// A spell fight has two early exits, for having no spells and for a miss, and both come before the
// save. A hit draws a text next, and only a win goes on to draw the reward, the diamonds and the
// capture. The parts below build on each other, since speech and save counts carry over.
TEST_F(DungeonTest, ASpellcasterFightsWithTheBestSpell) {
    game_state["combat_type"] = "spellcaster";
    game_state["player_class"] = "mage";
    DungeonFight none = fight_monster(monster("Slime"));
    EXPECT_EQ(none.text, "You have no spells to fight with! Learn some spells first.");
    EXPECT_FALSE(none.victory);

    learn_fireball();
    random->values = {0.8, 0};  // a miss, and its first text
    DungeonFight miss = fight_monster(monster("Slime"));
    EXPECT_EQ(miss.text, "Your spell missed Slime! The monster escapes.");
    EXPECT_FALSE(miss.victory);
    EXPECT_EQ(saves->auto_saves, 0) << "a spellcaster's early returns save nothing";
    EXPECT_EQ(speech->texts(), std::vector<std::string>{"Your Fireball spell misses Slime!"});
    expect_every_draw_used();

    speech->lines.clear();
    // The 120 bubbles are paid unscaled because the record is still on floor 1 at combat level 1.
    // Both draws of 0.5 are above their chances, so no diamonds or guard follow.
    random->values = {0.1, 2, 120, 0.5, 0.5};  // a hit, its third text, the reward, no extras
    DungeonFight hit = fight_monster(monster("Slime"));
    EXPECT_TRUE(hit.victory);
    EXPECT_TRUE(hit.text.starts_with(
        "Your Fireball spell deals 60 damage to Slime (HP: 50)! Defeated Slime! Gained 120 "
        "bubbles! Gained 5 stone!"))
        << hit.text;
    EXPECT_EQ(speech->texts(),
              std::vector<std::string>{"The ancient dungeon walls echo as your Fireball hits "
                                       "Slime for 60 damage!"})
        << "the spell speaks its own hit; nothing else is said at once";
    EXPECT_EQ(saves->auto_saves, 1);
    expect_every_draw_used();

    // Two draws are enough here: 60 damage leaves the titan standing, so no reward is drawn.
    random->values = {0.1, 0};
    DungeonFight weak = fight_monster(monster("Crystal Titan"));
    EXPECT_FALSE(weak.victory);
    EXPECT_EQ(weak.text,
              "Your Fireball spell deals 60 damage to Crystal Titan (HP: 120)! The monster had "
              "120 HP but you only dealt 60 damage. It escaped! Upgrade your bubble gun and pets "
              "to get stronger.");
}

// The wait is 180,000 milliseconds and reaching it exactly is enough, so the test stands one
// millisecond on either side. Outside the dungeon the check returns before it even logs.
TEST_F(DungeonTest, AnAutomaticFightComesEveryThreeMinutesWhileInside) {
    EXPECT_FALSE(check_dungeon_combat()) << "outside nothing happens";
    EXPECT_TRUE(file_lines("debug.log").empty());

    game_state["dungeon"]["in_dungeon"] = true;
    game_state["dungeon"]["last_combat_time"] = now_ms() - 179'999;
    EXPECT_FALSE(check_dungeon_combat());
    EXPECT_TRUE(
        file_lines("debug.log").back().ends_with("] Dungeon combat check - time diff: 179999.0"));

    game_state["dungeon"]["last_combat_time"] = now_ms() - 180'000;
    random->values = {0};
    auto text = check_dungeon_combat();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Fighting Slime (HP: 50)!")) << *text;
    expect_every_draw_used();
    EXPECT_EQ(game_state["dungeon"]["last_combat_time"], now_ms());
    EXPECT_EQ(saves->auto_saves, 2) << "the fight saves, and the check again";
    auto log = file_lines("debug.log");
    ASSERT_GE(log.size(), 3u);
    // The encounter adds its own line last, which puts the check and its trigger at the third and
    // second place from the end.
    EXPECT_TRUE(log[log.size() - 3].ends_with("] Dungeon combat check - time diff: 180000.0"));
    EXPECT_TRUE(log[log.size() - 2].ends_with("] Dungeon combat triggered!"));

    // Fights picked by hand have no cool-down and leave the clock alone.
    const double automatic = now_ms();
    clock->seconds += 60;
    random->values = {0, 1};
    fight_monster(encounter_monster());
    fight_monster(encounter_monster());
    EXPECT_EQ(game_state["dungeon"]["last_combat_time"], automatic);
    // 60 + 119.999 seconds is 179,999 milliseconds since the automatic fight, one short of the
    // next.
    clock->seconds += 119.999;
    EXPECT_FALSE(check_dungeon_combat());
}

TEST_F(DungeonTest, TheFirstTickInsideFightsAtOnceAndTheNarratorSpeaksTheWholeText) {
    initialize_dungeon();  // a default record is there already: nothing changes
    // With no stored time the last fight counts as long past, which is why the first tick inside
    // fights without waiting.
    EXPECT_FALSE(game_state["dungeon"].contains("last_combat_time"));
    game_state["dungeon"]["in_dungeon"] = true;
    // Marking a quest as just done keeps one from falling due in the same tick and adding to the
    // speech counted below.
    game_state["last_quest_time"] = now_ms();
    random->values = {0};
    run_game_tick(false);
    // The fight speaks its opening itself and the tick then speaks the returned text, so the
    // opening is heard twice, the second time as the start of the whole.
    ASSERT_EQ(speech->lines.size(), 2u);
    EXPECT_EQ(speech->lines[1].character, "narrator");
    EXPECT_TRUE(speech->lines[1].text.starts_with(speech->lines[0].text));
    EXPECT_TRUE(
        speech->lines[1].text.ends_with("It escaped! Upgrade your bubble gun and pets to "
                                        "get stronger."));
    EXPECT_EQ(game_state["bubbles"], 1) << "bubbles are paid inside";
}

TEST_F(DungeonTest, InitializeCreatesTheRecordOnlyWhenThereIsNone) {
    game_state.erase("dungeon");
    initialize_dungeon();
    // This record holds no current_floor, unlike the one that initialize_game_state provides.
    EXPECT_EQ(game_state["dungeon"].dump(),
              R"({"in_dungeon":false,"resources":{"stone":0,"wood":0,"crystal":0,"iron":0},)"
              R"("last_combat_time":0})");
    game_state["dungeon"]["resources"]["stone"] = 7;
    initialize_dungeon();
    EXPECT_EQ(game_state["dungeon"]["resources"]["stone"], 7);
}

// The palace has to be settled while the player still counts as inside it, before in_palace is
// cleared. Ten level 1 warriors earn 2 bubbles each in an hour, which makes the 20. Settling adds
// no save of its own: entering saves once in total.
TEST_F(DungeonTest, EnteringSettlesThePalaceAndLeavingStopsTheMusic) {
    initialize_palace();
    game_state["palace"]["in_palace"] = true;
    game_state["palace"]["guards"]["warrior"] = {
        {"count", 10}, {"level", 1}, {"lastCollection", now_ms() - 3'600'000}};
    enter_dungeon();
    EXPECT_EQ(get_bubble_balance(), 20) << "an hour of ten warriors is paid on the way in";
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], true);
    EXPECT_EQ(game_state["palace"]["in_palace"], false);
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{
                                 {"Entering the dungeon! Your adventure begins!", "narrator"}}));
    EXPECT_EQ(sound->calls, std::vector<std::string>{"music:dungeon"});
    EXPECT_EQ(saves->auto_saves, 1);

    leave_dungeon();
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(speech->lines.back().text, "You left the dungeon and returned to safety.");
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"music:dungeon", "stop_music"}));
    EXPECT_EQ(saves->auto_saves, 2);
}

}  // namespace
}  // namespace glimmerfen
