/*
 * Checks wandering battles, from the making of an enemy through the fighting rounds to the reward,
 * the loss and the timer. Each case sets pets and weapons in the shared game_state, scripts the
 * random draws and compares the outcome with numbers worked out by hand. generate_npc draws foe,
 * taunt, pet count and one level variance per pet; simulate_combat then takes up to three draws a
 * round and a last one for the share on a win. check_combat_trigger stands in front of this with
 * its timer and also leads to the spell route. A draw added, dropped or moved shifts the meaning
 * of those after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/open_world/wandering_battle.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Bounds = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Draws = std::vector<double>;

constexpr double FIFTEEN_MINUTES_MS = 900'000.0;

class WanderingBattleTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
    }
    double now_ms() const { return clock->seconds * 1000.0; }
    // Replaces the whole queue, so leftovers of an earlier script cannot leak into this one, but
    // they also vanish unseen unless expect_every_draw_used runs first.
    void script(const Draws& draws) { random->values.assign(draws.begin(), draws.end()); }
    // Checked after each row: the next row's script would otherwise hide leftovers.
    void expect_every_draw_used() {
        EXPECT_TRUE(random->values.empty())
            << random->values.size() << " scripted draws were left unused";
    }
    // Puts the player on the spell route, where a single cast decides the battle. The 60 damage
    // and the fire element are the base of the sums in the spell rows.
    void learn_fireball() {
        game_state["combat_type"] = "spellcaster";
        game_state["player_class"] = "mage";
        game_state["learned_spells"] =
            Json::array({{{"name", "Fireball"}, {"damage", 60}, {"element", "fire"}}});
    }
    // Bubble Bandit with its first taunt and `count` enemy pets of the average level.
    static Draws bandit(int count) {
        // The player must own at least `count` pets. The enemy's number is capped at the player's,
        // so surplus variances would be read as the first draws of the fight.
        Draws draws = {0, 0, static_cast<double>(count)};
        draws.insert(draws.end(), static_cast<std::size_t>(count), 0.0);
        return draws;
    }
};

// One level-1 pet (25 damage, 125 hp) with the bubble gun at level 1 against one level-1 enemy
// pet (25 hp): the enemy pet falls in round 3 and the player's pet has taken two strikes of 3.
TEST_F(WanderingBattleTest, AWinStealsBubblesAndRaisesTheCombatLevel) {
    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}};
    set_bubble_balance(1000);
    script({0, 0, 1, 0,  // Bubble Bandit, "Your bubbles are mine!", one pet, variance 0
            0, 0, 0,     // round 1: weapon target, enemy attacker, player target
            0, 0, 0,     // round 2
            0,           // round 3: the enemy pet falls
            0.5});       // share 0.10
    // Calls the battle directly, without the fifteen-minute timer. The gun's 10 a round takes the
    // enemy pet from 25 to 15, to 5 and then down.
    auto result = simulate_combat();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text,
              "Combat alert! You're being attacked by Bubble Bandit! Your bubbles are mine! "
              "Victory! You stole 100 bubbles! Gained 1 combat XP! Combat level: 2.");
    EXPECT_EQ(result->victory, true);
    EXPECT_EQ(result->reward, 100);
    // Eleven whole-number draws: four for the enemy, three in each of two full rounds and one in
    // the last, where no enemy is left to strike. The share is missing here because it is drawn as
    // a fraction.
    EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 6},
                                                {0, 2},
                                                {1, 3},
                                                {-2, 2},
                                                {0, 0},
                                                {0, 0},
                                                {0, 0},
                                                {0, 0},
                                                {0, 0},
                                                {0, 0},
                                                {0, 0}}));
    // The weapon strikes three times but is announced only once, with the damage of one hit.
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Using bubble_gun against Bubble Bandit! You deal 10 damage!", "narrator"}}));
    // Share 0.10 x enemy level 1 x 1000 = 100. The 1000 in this product is a fixed amount per
    // level and not the player's balance, which only happens to be equal here.
    EXPECT_EQ(get_bubble_balance(), 1100);
    EXPECT_EQ(game_state["combat_level"], 2);
    // The battle changes the balance and the level without asking for an automatic save.
    EXPECT_EQ(saves->auto_saves, 0);
}

// A 250-hp pet against one level-5 enemy pet (125 hp): after ten rounds the enemy pet has 25 hp
// and the player's pet 100; both stand, and an equal count is a loss.
TEST_F(WanderingBattleTest, ATieAfterTenRoundsLosesFivePerCent) {
    struct Row {
        std::int64_t balance;
        std::int64_t left;
        const char* lost;
    };
    // The loss is 5 percent of the balance, truncated: 1,000,000 loses 50,000, while 19 would lose
    // 0.95 and so keeps everything.
    for (const auto& row : {Row{1'000'000, 950'000, "50,000"}, Row{19, 19, "0"}}) {
        SCOPED_TRACE(row.balance);
        game_state["pets"] = {{"Wave Spirit", {{"level", 3}}}};  // 50 damage
        set_bubble_balance(row.balance);
        random->int_bounds_asked.clear();
        // Gale Spirit, "Catch the breeze!", three pets asked but one owned, variance +2.
        Draws draws = {6, 2, 3, 2};
        // Ten rounds of three draws: weapon target, enemy attacker, player target. The gun deals
        // 10 x 10 = 100 to the 125 hp, and the level-5 pet strikes 10 x 15 = 150 from the 250 hp.
        draws.insert(draws.end(), 30, 0.0);
        script(draws);
        auto result = simulate_combat();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, std::string("Combat alert! You're being attacked by Gale Spirit! "
                                            "Catch the breeze! Defeat! You lost ") +
                                    row.lost + " bubbles.");
        EXPECT_EQ(result->victory, false);
        EXPECT_FALSE(result->reward);
        // Four draws make the enemy and thirty fight the rounds. A defeat draws no share, since
        // the loss is a fixed rate.
        EXPECT_EQ(random->int_bounds_asked.size(), 34u) << "all ten rounds are fought";
        expect_every_draw_used();
        EXPECT_EQ(get_bubble_balance(), row.left);
        EXPECT_EQ(game_state["combat_level"], 1);
    }
}

// Two pets a side. The player's pets average 1.5, so the enemy's come out at levels 2 (50 hp)
// and 3 (75 hp), averaging 2.5. The lightning rod deals 18 x 2.0 = 36 a hit. In round 2 the
// level-2 pet falls to the weapon and still strikes back, for 6.
TEST_F(WanderingBattleTest, TwoAgainstTwoStrikesWithTheAdvantageAndPaysByTheEnemyLevel) {
    // Pets keep the order in which they are written, so target draw 0 means Wave Spirit and 1
    // means Flame Drake. Sorting them by name would swap the two.
    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}},   // 25 damage: 125 hp
                          {"Flame Drake", {{"level", 2}}}};  // 60 damage: 300 hp
    game_state["weapons"] = {{"lightning_rod", {{"level", 1}}}};
    set_bubble_balance(1000);
    script({0, 0, 2, 1, 2,  // Bubble Bandit, its first taunt, two pets, variances +1 and +2
            0, 1, 0,        // round 1: the level-2 pet to 14; the level-3 pet hits Wave Spirit
            0, 0, 1,        // round 2: the level-2 pet falls, then hits Flame Drake
            0, 0, 0,        // round 3: the level-3 pet to 39
            0, 0, 1,        // round 4: to 3
            0,              // round 5: it falls
            0.5});          // share 0.10 of 2.5 x 1000
    auto result = simulate_combat();
    ASSERT_TRUE(result);
    EXPECT_EQ(
        speech->texts(),
        std::vector<std::string>{
            "Using lightning_rod against Bubble Bandit! You deal 36 damage! Super effective!"});
    // The attacker is drawn from the pets that stood when the round began: round 2 still asks {0,
    // 1} after the weapon has felled one. From round 3 the weapon and attacker ranges shrink to
    // {0, 0}, while the player's two pets keep {0, 1}.
    EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 6},
                                                {0, 2},
                                                {1, 3},
                                                {-2, 2},
                                                {-2, 2},
                                                {0, 1},
                                                {0, 1},
                                                {0, 1},
                                                {0, 1},
                                                {0, 1},
                                                {0, 1},
                                                {0, 0},
                                                {0, 0},
                                                {0, 1},
                                                {0, 0},
                                                {0, 0},
                                                {0, 1},
                                                {0, 0}}));
    expect_every_draw_used();
    EXPECT_EQ(result->text,
              "Combat alert! You're being attacked by Bubble Bandit! Your bubbles are mine! "
              "Victory! You stole 250 bubbles! Gained 1 combat XP! Combat level: 2.");
    EXPECT_EQ(result->victory, true);
    // 0.10 x 2.5 x 1000 = 250. The average keeps its fraction; truncated to 2 it would pay 200.
    EXPECT_EQ(result->reward, 250);
    EXPECT_EQ(get_bubble_balance(), 1250);
}

// The Stone Golem has 30 damage, so 150 hp; the enemy's level-10 pets strike for 30, so five
// strikes take it to exactly 0 and out of the fight, and from round 6 only the Flame Drake can be
// targeted. The bubble gun's 10 a round leaves both 250-hp enemy pets standing: 1 against 2.
TEST_F(WanderingBattleTest, APlayerPetFallsAtZeroHitPointsAndIsTargetedNoMore) {
    game_state["pets"] = {{"Stone Golem", {{"level", 1}}},    // 30 damage: 150 hp
                          {"Flame Drake", {{"level", 19}}}};  // 400 damage: 2,000 hp
    set_bubble_balance(1000);
    // The average is (1 + 19) / 2 = 10, and with both variances at 0 the two enemy pets have 10 x
    // 25 = 250 hp each.
    Draws draws = {0, 0, 2, 0, 0};  // Bubble Bandit, two pets of the average level 10
    draws.insert(draws.end(), 30, 0.0);
    script(draws);
    auto result = simulate_combat();
    ASSERT_TRUE(result);
    Bounds rounds;
    for (int round = 1; round <= 10; ++round) {
        // The first two ranges stay at two enemy pets, because the one hit each round loses only
        // 100 of its 250 hp. The third narrows after round 5, when the Stone Golem is out.
        rounds.insert(rounds.end(), {{0, 1}, {0, 1}, {0, round <= 5 ? 1 : 0}});
    }
    // Skips the five draws that made the enemy: foe, taunt, count and two variances.
    EXPECT_EQ(Bounds(random->int_bounds_asked.begin() + 5, random->int_bounds_asked.end()), rounds);
    expect_every_draw_used();
    EXPECT_EQ(result->text,
              "Combat alert! You're being attacked by Bubble Bandit! Your bubbles are mine! "
              "Defeat! You lost 50 bubbles.");
    EXPECT_EQ(get_bubble_balance(), 950);

    // A pet the catalogue does not know has no damage, so no hit points: the first strike knocks
    // it out and the battle ends there, lost 0 against 1.
    game_state["pets"] = {{"Mystery Egg", {{"level", 1}}}};
    random->int_bounds_asked.clear();
    // Four draws for the enemy and one full round. The gun leaves the enemy pet at 15 hp, so it is
    // still there to strike.
    script({0, 0, 1, 0, 0, 0, 0});
    result = simulate_combat();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->victory, false);
    EXPECT_EQ(random->int_bounds_asked.size(), 7u) << "one round only";
    expect_every_draw_used();
}

// Weapons are compared by the damage they do to this foe, with the element already counted: a
// flame thrower at 14 is chosen over the gun's 10 although fire is weak against water. The length
// of each `rounds` list follows from the damage against 25 hp: 50 needs one hit and one draw, 14
// or 17 two hits and four draws, 10 or 12 three hits and seven draws.
TEST_F(WanderingBattleTest, TheBestWeaponOfTheWanderingRulesStrikes) {
    struct Row {
        const char* what;
        Json weapons;
        Json gun_level;  // null: not stored
        Draws rounds;
        const char* spoken;
        int foe = 0;  // Bubble Bandit
    };
    const Row rows[] = {
        {"lightning on water",
         {{"lightning_rod", {{"level", 3}}}},
         nullptr,
         {0},
         "Using lightning_rod against Bubble Bandit! You deal 50 damage! Super effective!"},
        {"fire on water, still the most",
         {{"flame_thrower", {{"level", 5}}}},
         nullptr,
         {0, 0, 0, 0},
         "Using flame_thrower against Bubble Bandit! You deal 14 damage! Not very "
         "effective."},
        {"the gun's level kept in its entry",
         {{"bubble_gun", {{"level", 4}}}},
         nullptr,
         {0, 0, 0, 0},
         "Using bubble_gun against Bubble Bandit! You deal 17 damage!"},
        {"the gun's own level, with no weapons stored",
         nullptr,
         2,
         {0, 0, 0, 0, 0, 0, 0},
         "Using bubble_gun against Bubble Bandit! You deal 12 damage!"},
        {"a tie at 12 keeps the bubble gun",
         {{"bubble_gun", {{"level", 2}}}, {"slime_cannon", {{"level", 1}}}},
         2,
         {0, 0, 0, 0, 0, 0, 0},
         "Using bubble_gun against Bubble Bandit! You deal 12 damage!"},
        {"water on fire counts only in the dungeon",
         Json::object(),
         nullptr,
         {0, 0, 0, 0, 0, 0, 0},
         "Using bubble_gun against Flame Imp! You deal 10 damage!",
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row wins and so raises the level and the balance. Starting from an empty state also
        // drops the weapons and gun level of the row before.
        game_state = Json::object();
        initialize_game_state();
        speech->lines.clear();
        game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}};
        if (row.weapons.is_null()) {
            // Removes the key altogether, unlike the empty object of the last row, to show that
            // the gun can be used with no weapons map present.
            game_state.erase("weapons");
        } else {
            game_state["weapons"] = row.weapons;
        }
        if (!row.gun_level.is_null()) {
            game_state["bubble_gun_level"] = row.gun_level;
        }
        Draws draws = bandit(1);
        // Only the first draw selects the foe, so the rest of the bandit script serves for the
        // Flame Imp as well.
        draws[0] = row.foe;
        draws.insert(draws.end(), row.rounds.begin(), row.rounds.end());
        draws.push_back(0.0);  // share 0.05 of level 1: 50 bubbles
        script(draws);
        auto result = simulate_combat();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->reward, 50);
        EXPECT_EQ(speech->texts(), std::vector<std::string>{row.spoken});
        expect_every_draw_used();
    }
}

TEST_F(WanderingBattleTest, StrongEnemyPetsGiveMoreLevelsAndTheRewardHasSeparators) {
    game_state["pets"] = {{"Wave Spirit", {{"level", 25}}}};
    game_state["bubble_gun_level"] = 30;  // 1,978 damage: one hit
    // The enemy pet is level 25 with 625 hp and falls to the first hit, so one target draw is
    // followed directly by the share. 0.05 x 25 x 1000 = 1,250.
    script({0, 0, 1, 0, 0, 0.0});
    auto result = simulate_combat();
    ASSERT_TRUE(result);
    // An average enemy level of 25 gives 2 XP where averages of 1 and 2.5 give 1, and each XP
    // raises the combat level by one, here from 1 to 3.
    EXPECT_TRUE(result->text.ends_with(
        "Victory! You stole 1,250 bubbles! Gained 2 combat XP! Combat level: 3."))
        << result->text;
}

TEST_F(WanderingBattleTest, EveryFoeOfTheTableByItsDrawWithEachTaunt) {
    struct Row {
        const char* name;
        const char* element;
        const char* taunts[3];
    };
    const Row rows[] = {
        {"Bubble Bandit", "water", {"Your bubbles are mine!", "Splash!", "Water wins!"}},
        {"Flame Imp", "fire", {"Feel the burn!", "Your bubbles will melt!", "Fire beats all!"}},
        {"Frost Giant", "ice", {"Freeze!", "Ice cold victory!", "You'll shatter like ice!"}},
        {"Storm Elemental",
         "lightning",
         {"Feel the shock!", "Lightning strikes!", "Electrifying!"}},
        {"Dark Assassin", "shadow", {"From the shadows!", "Darkness falls!", "You can't see me!"}},
        {"Radiant Angel", "light", {"Light prevails!", "Shine bright!", "Purifying light!"}},
        {"Gale Spirit", "wind", {"Swift as wind!", "Blow you away!", "Catch the breeze!"}},
    };
    // generate_npc works from the pets passed to it, so these need not be put into game_state. One
    // pet keeps the script at four draws.
    const Json pets = {{"A", {{"level", 4}}}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (std::size_t t = 0; t < 3; ++t) {
            SCOPED_TRACE(std::string(rows[i].name) + " taunt " + std::to_string(t));
            random->int_bounds_asked.clear();
            // The first draw is the row of the foe and the second its taunt, so the two loops go
            // through all 21 pairs. Reordering the foe table or a taunt list shows up here.
            script({static_cast<double>(i), static_cast<double>(t), 1, 0});
            WanderingNpc enemy = generate_npc(pets);
            EXPECT_EQ(enemy.name, rows[i].name);
            EXPECT_EQ(enemy.element, rows[i].element);
            EXPECT_EQ(enemy.taunt, rows[i].taunts[t]);
            EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 6}, {0, 2}, {1, 3}, {-2, 2}}));
            expect_every_draw_used();
        }
    }
}

TEST_F(WanderingBattleTest, TheEnemyBringsNoMorePetsThanThePlayerAtAboutTheirLevel) {
    const Json pets = {{"A", {{"level", 1}}}, {"B", {{"level", 2}}}};
    // Three pets are drawn but two are owned, so only two variances follow. The count is asked as
    // 1 to 3 whatever the player owns; the cap comes afterwards.
    script({3, 1, 3, -2, 2});
    WanderingNpc enemy = generate_npc(pets);
    EXPECT_EQ(enemy.name, "Storm Elemental");
    EXPECT_EQ(enemy.element, "lightning");
    EXPECT_EQ(enemy.taunt, "Lightning strikes!");
    ASSERT_EQ(enemy.pets.size(), 2u);
    // Average 1.5: -0.5 truncates to 0 and is raised to 1; 3.5 truncates to 3.
    EXPECT_EQ(enemy.pets[0].level, 1);
    EXPECT_EQ(enemy.pets[0].hp, 25);
    EXPECT_EQ(enemy.pets[1].level, 3);
    EXPECT_EQ(enemy.pets[1].hp, 75);
    EXPECT_FALSE(enemy.pets[1].knocked);
    // The strength is the sum of the hit points, 25 + 75, which is also the amount a single spell
    // has to reach.
    EXPECT_EQ(enemy_strength(enemy), 100);
    EXPECT_EQ(random->int_bounds_asked, (Bounds{{0, 6}, {0, 2}, {1, 3}, {-2, 2}, {-2, 2}}));
}

TEST_F(WanderingBattleTest, ABattleComesEveryFifteenMinutesOnlyWithPets) {
    // An hour is well past the wait, so only the lack of pets can hold the battle back.
    clock->seconds += 3600;
    EXPECT_FALSE(check_combat_trigger());
    EXPECT_FALSE(game_state.contains("last_combat_time")) << "no pets: the clock is left alone";

    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}};
    // 899,999 ms have passed, one too few; the next step shows that exactly 900,000 are enough.
    game_state["last_combat_time"] = now_ms() - (FIFTEEN_MINUTES_MS - 1);
    EXPECT_FALSE(check_combat_trigger());

    game_state["last_combat_time"] = now_ms() - FIFTEEN_MINUTES_MS;
    // The same winning fight as in the first battle test: four draws for the enemy, seven for the
    // rounds and one share.
    script({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5});
    auto result = check_combat_trigger();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.starts_with("Combat alert!"));
    EXPECT_EQ(game_state["last_combat_time"], now_ms());
    // The battle just fought has restarted the timer, so a second call at the same moment does
    // nothing.
    EXPECT_FALSE(check_combat_trigger());
}

// The draws after the enemy are a hit roll, the index of a spoken line and, on a win, the bubbles
// earned. The spell wins when its damage is at least the summed hit points of the enemy pets: 60
// beats 2 x 25 = 50 but not 3 x 25 = 75, and a bonus of 15 reaches 75 exactly. Fire on ice
// multiplies by 1.5, giving 90.
TEST_F(WanderingBattleTest, ASpellcasterCastsOneSpellAgainstTheEnemyPetsTogether) {
    struct Row {
        const char* what;
        bool learned;
        Draws draws;
        std::vector<std::string> spoken;
        const char* text;
        std::int64_t balance;
        std::int64_t damage_bonus = 0;
    };
    const Row rows[] = {
        {"no spell",
         false,
         bandit(1),
         {},
         "A wild enemy appears, but you have no spells to fight with!",
         0},
        {"a miss",
         true,
         {0, 0, 1, 0, 0.9, 3},
         {"Your Fireball spell goes wide, missing Bubble Bandit!"},
         "Your spell missed Bubble Bandit! The enemy escapes.",
         0},
        {"60 against two pets of 25",
         true,
         {0, 0, 2, 0, 0, 0.1, 0, 250},
         {"Your Fireball spell hits Bubble Bandit for 60 damage!"},
         "Victory! You defeated Bubble Bandit and earned 250 bubbles!",
         250},
        {"60 against three pets of 25",
         true,
         {0, 0, 3, 0, 0, 0, 0.1, 0},
         {"Your Fireball spell hits Bubble Bandit for 60 damage!"},
         "Your spell wasn't strong enough to defeat Bubble Bandit. The enemy escapes.",
         0},
        {"75 against three pets of 25 is just enough",
         true,
         {0, 0, 3, 0, 0, 0, 0.1, 2, 100},
         {"Your Fireball spell connects, dealing 75 damage to Bubble Bandit!"},
         "Victory! You defeated Bubble Bandit and earned 100 bubbles!",
         100,
         15},
        {"fire on the ice foe: 90 against three pets of 25",
         true,
         {2, 0, 3, 0, 0, 0, 0.1, 1, 300},
         {"Bubbles swirl around your fire magic as Fireball deals 90 damage to Frost Giant! The "
          "fire element is super effective!",
          "Your knowledge of elemental weaknesses serves you well!"},
         "Victory! You defeated Frost Giant and earned 300 bubbles!",
         300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Besides the balance this removes last_combat_time, which the previous row set to the
        // current time; with it in place the trigger would refuse.
        game_state = Json::object();
        initialize_game_state();
        speech->lines.clear();
        learn_fireball();
        // The player stays a spellcaster with an empty spell list. The enemy is still drawn first,
        // so the row needs its four draws.
        if (!row.learned) {
            game_state["learned_spells"] = Json::array();
        }
        game_state["spell_damage_bonus"] = row.damage_bonus;
        // Three pets are needed so that the rows with three enemy pets are not capped. All are
        // level 1, which gives each enemy pet 25 hp at variance 0.
        game_state["pets"] = {{"Wave Spirit", {{"level", 1}}},
                              {"Flame Drake", {{"level", 1}}},
                              {"Stone Golem", {{"level", 1}}}};
        script(row.draws);
        auto result = check_combat_trigger();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, row.text);
        // The spell route does not set a true victory, even in rows whose text announces one; the
        // outcome shows in the text and the balance.
        EXPECT_FALSE(result->victory);
        EXPECT_EQ(speech->texts(), row.spoken);
        for (const auto& line : speech->lines) {
            EXPECT_EQ(line.character, "narrator");
        }
        expect_every_draw_used();
        EXPECT_EQ(get_bubble_balance(), row.balance);
        // A won spell battle pays bubbles but leaves the combat level alone, unlike a win with
        // pets.
        EXPECT_EQ(game_state["combat_level"], 1);
        // The timer restarts in every row, even after a miss or with no spell to cast.
        EXPECT_EQ(game_state["last_combat_time"], now_ms());
    }
}

}  // namespace
}  // namespace glimmerfen
