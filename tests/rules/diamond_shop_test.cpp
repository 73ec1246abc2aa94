/*
 * Buys each kind of goods in the diamond shop (boosts, pet eggs, weapons and guards) and checks
 * the price, the record and the feedback. A purchase reads and lowers `diamonds` in the shared
 * `game_state`, writes the goods into their own part of it and triggers one auto-save. The
 * `saves`, `speech`, `sound`, `clock` and `random` helpers show or steer what happens outside the
 * record. They keep what they have gathered during a test, so loops clear the ones they count.
 * Refusals leave the record equal to a copy taken just before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/economy/pets.h"
#include "rules/shops/diamond_shop.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using Texts = std::vector<std::string>;

// Adds a fully initialised game record to the common rules fixture, plus two helpers for the shop
// tests.
class DiamondShopTest : public test::RulesTest {
  protected:
    void SetUp() override {
        // An override replaces the inherited `SetUp`, so the base one has to be called by hand,
        // and it runs before the record is filled.
        RulesTest::SetUp();
        initialize_game_state();
    }
    // Keeps the order in which the offers come back, so comparisons also check the order on
    // display.
    std::vector<std::string> offer_names() {
        std::vector<std::string> names;
        for (const auto& offer : boost_offers()) {
            names.push_back(offer.name);
        }
        return names;
    }
    // Take `before` after the last write to `game_state` and just before the refused call. The
    // save and sound checks cover the whole test so far, so an earlier successful purchase needs
    // its counters reset first. Speech is left out because a refused boost does speak.
    void expect_unchanged(const Json& before) {
        EXPECT_EQ(game_state, before);
        EXPECT_EQ(saves->auto_saves, 0);
        EXPECT_TRUE(sound->calls.empty());
    }
};

// The count is whole boosts, diamonds divided by cost with the rest dropped, and the word "each"
// appears only when at least one is affordable. Minutes are the stored seconds divided by 60.
TEST_F(DiamondShopTest, BoostLabelsCountWhatTheDiamondsPayFor) {
    struct Case {
        std::int64_t diamonds;
        Texts labels;
    };
    // 30 diamonds pay for 30 / 5 = 6, 30 / 15 = 2 and exactly one at 30. A negative balance reads
    // like an empty one and must not show a negative count.
    const Case cases[] = {
        {4,
         {"Speed Boost - 5💎 (2.0x for 10min) - can't afford",
          "Super Speed - 15💎 (3.0x for 15min) - can't afford",
          "Mega Boost - 30💎 (5.0x for 30min) - can't afford"}},
        {30,
         {"Speed Boost - 5💎 each (2.0x for 10min) - can buy 6",
          "Super Speed - 15💎 each (3.0x for 15min) - can buy 2",
          "Mega Boost - 30💎 each (5.0x for 30min) - can buy 1"}},
        {-10,
         {"Speed Boost - 5💎 (2.0x for 10min) - can't afford",
          "Super Speed - 15💎 (3.0x for 15min) - can't afford",
          "Mega Boost - 30💎 (5.0x for 30min) - can't afford"}},
    };
    for (const auto& c : cases) {
        Texts labels;
        for (const auto& offer : boost_offers()) {
            labels.push_back(boost_button_label(offer, c.diamonds));
        }
        EXPECT_EQ(labels, c.labels) << c.diamonds << " diamonds";
    }
}

TEST_F(DiamondShopTest, TooFewDiamondsForABoostAreSpokenAndRefused) {
    // One diamond short, none at all, and a debt, which the message repeats with its minus sign.
    for (std::int64_t diamonds : {4, 0, -10}) {
        // Each pass expects exactly one spoken line, so the line from the pass before has to go.
        speech->lines.clear();
        game_state["diamonds"] = diamonds;
        Json before = game_state;
        DiamondPurchase purchase = buy_boost("Speed Boost");
        EXPECT_FALSE(purchase.success);
        EXPECT_EQ(purchase.title, "Insufficient Funds");
        EXPECT_EQ(purchase.message, "Need 5 diamonds, you have " + std::to_string(diamonds));
        EXPECT_EQ(speech->lines,
                  (std::vector<test::SpokenLine>{{"Not enough diamonds!", "narrator"}}));
        expect_unchanged(before);
    }
}

// One call spends as much as it can on the chosen boost. Each unit adds its multiplier less 1 to a
// base of 1.0, and the durations add up. Three Mega Boosts of 5.0 therefore give 1 + 3 x 4 = 13.0,
// not 15 or 125, and last 3 x 1800 = 5400 seconds.
TEST_F(DiamondShopTest, BoostsAreBoughtInBulkAndStartANewBoost) {
    struct Case {
        const char* boost;
        std::int64_t diamonds, left;
        double multiplier, seconds;
        const char* spoken;
    };
    // The 29 and 95 diamond cases leave a remainder, which stays with the player: 29 - 15 = 14 and
    // 95 - 90 = 5.
    const Case cases[] = {
        {"Speed Boost", 10, 0, 3.0, 1200, "Purchased 2 Speed Boost boosts for 10 diamonds!"},
        {"Super Speed", 29, 14, 3.0, 900, "Purchased 1 Super Speed boosts for 15 diamonds!"},
        {"Mega Boost", 95, 5, 13.0, 5400, "Purchased 3 Mega Boost boosts for 90 diamonds!"},
    };
    for (const auto& c : cases) {
        // Without a stored boost each case starts a new one. Otherwise it would extend the boost
        // bought in the case before and the totals would grow.
        game_state.erase("boost_multiplier");
        game_state.erase("boost_end_time");
        speech->lines.clear();
        saves->auto_saves = 0;
        game_state["diamonds"] = c.diamonds;
        // A marker value: buying must leave the rate as it is, even though the multiplier has
        // changed.
        game_state["bubbles_per_second"] = 7;
        DiamondPurchase purchase = buy_boost(c.boost);
        EXPECT_TRUE(purchase.success) << c.boost;
        EXPECT_TRUE(purchase.message.empty()) << "a boost is confirmed by voice only";
        EXPECT_EQ(game_state["diamonds"], c.left);
        EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), c.multiplier);
        // The end is stored as a point in time on the test clock, not as a remaining duration.
        EXPECT_DOUBLE_EQ(game_state["boost_end_time"].get<double>(), clock->seconds + c.seconds);
        EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{c.spoken, "narrator"}}));
        EXPECT_EQ(saves->auto_saves, 1);
        EXPECT_EQ(game_state["bubbles_per_second"], 7) << "the rate waits for its next recount";
    }
    // The sound list is not cleared in the loop, so this covers all three purchases.
    EXPECT_TRUE(sound->calls.empty());
}

// While a boost runs, a purchase adds to its multiplier and its end time; once it has ended, both
// start again. The steps build on each other, each using the end time left by the one before.
TEST_F(DiamondShopTest, ARunningBoostIsExtendedAndAnEndedOneReplaced) {
    game_state["diamonds"] = 30;
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 100;
    ASSERT_TRUE(buy_boost("Mega Boost").success);
    // 2.0 + (5.0 - 1) = 6.0, and the 100 seconds still to run are kept in front of the new 1800.
    EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), 6.0);
    EXPECT_DOUBLE_EQ(game_state["boost_end_time"].get<double>(), clock->seconds + 1900);

    // At its end time a boost no longer runs: the next one starts afresh.
    clock->seconds += 1900;
    // Enough for exactly one Speed Boost. If the old boost still counted, the multiplier would be
    // 6.0 + 1 = 7.0 instead of 2.0.
    game_state["diamonds"] = 5;
    ASSERT_TRUE(buy_boost("Speed Boost").success);
    EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(game_state["boost_end_time"].get<double>(), clock->seconds + 600);

    // No multiplier stored: a running boost extends from 1.0.
    game_state.erase("boost_multiplier");
    // The boost from the step before has 600 seconds left, so one Super Speed moves the end to 600
    // + 900 = 1500, while the multiplier is counted from 1.0 to 3.0.
    game_state["diamonds"] = 15;
    ASSERT_TRUE(buy_boost("Super Speed").success);
    EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(game_state["boost_end_time"].get<double>(), clock->seconds + 1500);
}

TEST_F(DiamondShopTest, ASavedBoostTableTakesThePlaceOfTheBuiltInOne) {
    // The second entry covers number formats: a cost of 6.0 is accepted because it is whole and is
    // shown as 6, while 59.9 seconds are cut to 0 minutes. In the first, 150 seconds show as 2
    // minutes and an integer multiplier shows without a decimal.
    game_state["boosts"] = {
        {"Tiny Boost", {{"cost", 4}, {"multiplier", 2}, {"duration", 150}}},
        {"Odd Boost", {{"cost", 6.0}, {"multiplier", 1.5}, {"duration", 59.9}}}};
    EXPECT_EQ(offer_names(), (Texts{"Tiny Boost", "Odd Boost"}));
    auto offers = boost_offers();
    EXPECT_EQ(boost_button_label(offers[0], 9), "Tiny Boost - 4💎 each (2x for 2min) - can buy 2");
    EXPECT_EQ(boost_button_label(offers[1], 5), "Odd Boost - 6💎 (1.5x for 0min) - can't afford");
    game_state["diamonds"] = 9;
    // 9 diamonds buy two at 4 each and leave 1. The multiplier is 1 + 2 x (2 - 1) = 3.0 and the
    // full 2 x 150 = 300 seconds count, not the minutes cut for the label.
    ASSERT_TRUE(buy_boost("Tiny Boost").success);
    EXPECT_EQ(game_state["diamonds"], 1);
    EXPECT_DOUBLE_EQ(game_state["boost_multiplier"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(game_state["boost_end_time"].get<double>(), clock->seconds + 300);
    EXPECT_FALSE(buy_boost("Speed Boost").success) << "the built-in offers are not for sale";
}

// A saved offer needs a cost that is a whole number above zero, and a numeric multiplier and
// duration. One bad entry is dropped on its own and the rest of the table stays in use.
TEST_F(DiamondShopTest, DamagedSavedBoostsAreLeftOutAndLogged) {
    // A cost of zero could not be divided into the diamonds to get a count, and a negative one
    // would pay the buyer. The other entries have a fraction, a text, a missing field or no map at
    // all.
    game_state["boosts"] = {
        {"Free", {{"cost", 0}, {"multiplier", 2.0}, {"duration", 600}}},
        {"Paid To Buy", {{"cost", -5}, {"multiplier", 2.0}, {"duration", 600}}},
        {"Half Price", {{"cost", 2.5}, {"multiplier", 2.0}, {"duration", 600}}},
        {"Worded", {{"cost", "5"}, {"multiplier", 2.0}, {"duration", 600}}},
        {"No Multiplier", {{"cost", 5}, {"duration", 600}}},
        {"Text Duration", {{"cost", 5}, {"multiplier", 2.0}, {"duration", "long"}}},
        {"Not A Map", 7},
        {"Sound", {{"cost", 5}, {"multiplier", 2.0}, {"duration", 600}}},
    };
    EXPECT_EQ(offer_names(), Texts{"Sound"});
    auto log = file_lines("debug.log");
    // One line for each of the seven entries left out. Fatal on purpose, because the next check
    // reads the first line.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_NE(log[0].find("Diamond shop leaves out the saved boost Free: {\"cost\":0,"),
              std::string::npos)
        << log[0];

    // Plenty of diamonds, so a refusal below can only come from the offer being left out.
    game_state["diamonds"] = 100;
    Json before = game_state;
    for (const char* name : {"Free", "Paid To Buy", "Half Price", "Not A Map"}) {
        DiamondPurchase purchase = buy_boost(name);
        EXPECT_FALSE(purchase.success) << name;
        // A left-out offer is treated as not on sale: the call fails without a text, unlike a lack
        // of diamonds.
        EXPECT_TRUE(purchase.message.empty()) << name;
    }
    expect_unchanged(before);
    EXPECT_TRUE(speech->lines.empty());

    // A saved value that is not a map, null included, is ignored as a whole and the built-in
    // offers return. An empty map, checked last, is a valid table and is respected.
    for (Json damaged : {Json("junk"), Json::array({1, 2}), Json(nullptr), Json(3)}) {
        game_state["boosts"] = damaged;
        EXPECT_EQ(offer_names(), (Texts{"Speed Boost", "Super Speed", "Mega Boost"}))
            << damaged.dump();
    }
    game_state["boosts"] = Json::object();
    EXPECT_TRUE(boost_offers().empty()) << "an empty saved table offers no boosts";
}

// An egg picks from the pets of its rarity that the player does not own yet, so no pet can hatch
// twice. The two pets stored first are therefore missing from the lists below.
TEST_F(DiamondShopTest, AnEggHatchesOneOfTheMissingPetsOfItsRarity) {
    game_state["pets"]["Wave Spirit"] = {{"level", 4}, {"bubble_boost_multiplier", 1.3}};
    game_state["pets"]["Void Reaper"] = {{"level", 1}};
    EXPECT_EQ(egg_candidates("common"), (Texts{"Flame Drake", "Stone Golem", "Thunder Beast",
                                               "Shadow Stalker", "Light Sprite", "Wind Wisp"}));
    EXPECT_EQ(egg_candidates("legendary"),
              (Texts{"Aqua Guardian", "Inferno Phoenix", "Terra Titan", "Storm Dragon",
                     "Radiant Seraph", "Storm Phoenix"}));
    EXPECT_EQ(egg_button_label("common"), "Common Egg - 25💎 (6 available)");

    // `draw` is the number the scripted random source hands out, and it is used as an index into
    // the candidates. Index 1 of the common list is Stone Golem; index 5, the last of six, is
    // Storm Phoenix.
    struct Case {
        const char* rarity;
        std::int64_t diamonds, draw;
        const char* pet;
        std::int64_t left;
    };
    const Case cases[] = {
        {"common", 30, 1, "Stone Golem", 5},
        {"legendary", 100, 5, "Storm Phoenix", 0},
    };
    for (const auto& c : cases) {
        speech->lines.clear();
        random->int_bounds_asked.clear();
        // Has to be counted before buying, because the hatched pet leaves the list and the
        // expected range would come out one too small.
        std::size_t candidates = egg_candidates(c.rarity).size();
        game_state["diamonds"] = c.diamonds;
        game_state["bubbles_per_second"] = 1;
        random->values = {static_cast<double>(c.draw)};
        DiamondPurchase purchase = buy_pet_egg(c.rarity);
        EXPECT_TRUE(purchase.success);
        EXPECT_EQ(purchase.title, "Pet Hatched!");
        EXPECT_EQ(purchase.message, std::string("Hatched ") + c.pet + "!");
        // Exactly one draw, with both ends included: six candidates ask for 0 to 5. An upper end
        // of 6 could pick past the last pet.
        EXPECT_EQ(random->int_bounds_asked, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                                {0, static_cast<std::int64_t>(candidates) - 1}}));
        EXPECT_EQ(game_state["diamonds"], c.left);
        // A new pet starts at level 1 with a neutral multiplier, whatever its rarity.
        EXPECT_EQ(game_state["pets"][c.pet],
                  Json({{"level", 1}, {"bubble_boost_multiplier", 1.0}}));
        EXPECT_EQ(
            speech->lines,
            (std::vector<test::SpokenLine>{
                {std::string("Hatched ") + c.pet + " from " + c.rarity + " egg!", "narrator"}}));
        EXPECT_EQ(game_state["bubbles_per_second"], 1) << "the rate waits for its next recount";
    }
    EXPECT_EQ(game_state["pets"]["Wave Spirit"]["level"], 4) << "owned pets are left alone";
    // One save for each of the two eggs; the counter is not reset in the loop.
    EXPECT_EQ(saves->auto_saves, 2);
    EXPECT_TRUE(sound->calls.empty());
}

// An egg can be refused for two reasons, too few diamonds or no pet left to hatch. Both must be
// found before the random source is used.
TEST_F(DiamondShopTest, EggRefusalsDrawNothing) {
    game_state["diamonds"] = 99;
    Json before = game_state;
    DiamondPurchase poor = buy_pet_egg("legendary");
    EXPECT_FALSE(poor.success);
    EXPECT_EQ(poor.title, "Insufficient Funds");
    EXPECT_EQ(poor.message, "Need 100 diamonds, you have 99");
    expect_unchanged(before);

    // Gives the player each common pet in the base table. The 99 diamonds are still there and
    // cover the 25 for a common egg, so the refusal below is about the pets alone.
    for (const auto& pet : base_pet_stats()) {
        if (pet.rarity == "common") {
            game_state["pets"][std::string(pet.name)] = {{"level", 1}};
        }
    }
    EXPECT_EQ(egg_button_label("common"), "Common Egg - 25💎 (0 available)");
    EXPECT_EQ(egg_button_label("legendary"), "Legendary Egg - 100💎 (7 available)");
    // Taken again, because the pets added above are part of the record now.
    before = game_state;
    DiamondPurchase none_left = buy_pet_egg("common");
    EXPECT_FALSE(none_left.success);
    EXPECT_EQ(none_left.title, "No Pets");
    EXPECT_EQ(none_left.message, "No common pets available!");
    expect_unchanged(before);
    EXPECT_TRUE(speech->lines.empty());
    // With no candidates the range would run from 0 to -1, so a draw here would have nothing valid
    // to return.
    EXPECT_TRUE(random->int_bounds_asked.empty());
}

// Weapons are sold one at a time: 120 diamonds buy a single slime cannon for 100 and leave 20. The
// price, element and damage on the button match the catalogue row.
TEST_F(DiamondShopTest, AWeaponIsBoughtAtItsCatalogueCost) {
    EXPECT_EQ(weapon_button_label("slime_cannon"), "Slime Cannon - 100💎 (poison, 12 base damage)");
    EXPECT_EQ(weapon_button_label("cosmic_ray"), "Cosmic Ray - 500💎 (cosmic, 28 base damage)");

    game_state["diamonds"] = 99;
    Json before = game_state;
    DiamondPurchase poor = buy_weapon("slime_cannon");
    EXPECT_FALSE(poor.success);
    EXPECT_EQ(poor.title, "Insufficient Funds");
    EXPECT_EQ(poor.message, "Need 100 diamonds, you have 99");
    expect_unchanged(before);

    game_state["diamonds"] = 120;
    DiamondPurchase bought = buy_weapon("slime_cannon");
    EXPECT_TRUE(bought.success);
    EXPECT_EQ(bought.title, "Weapon Purchased!");
    EXPECT_EQ(bought.message, "Purchased Slime Cannon!");
    EXPECT_EQ(game_state["diamonds"], 20);
    // A map that already exists gains only the bought weapon, at level 1. The bubble gun is
    // written along with it only when the map itself is missing, as in the last part of this test.
    EXPECT_EQ(game_state["weapons"], Json({{"slime_cannon", {{"level", 1}}}}));
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{{"Purchased Slime Cannon for 100 diamonds!", "narrator"}}));
    EXPECT_EQ(saves->auto_saves, 1);
    EXPECT_TRUE(sound->calls.empty());

    // A record without the map holds the bubble gun, which the new map must keep.
    game_state.erase("weapons");
    // Exactly the price of an ice blaster, which leaves 0.
    game_state["diamonds"] = 200;
    ASSERT_TRUE(buy_weapon("ice_blaster").success);
    EXPECT_EQ(game_state["weapons"],
              Json({{"bubble_gun", {{"level", 1}}}, {"ice_blaster", {{"level", 1}}}}));
    EXPECT_EQ(game_state["diamonds"], 0);

    EXPECT_FALSE(buy_weapon("golden_spoon").success);
}

// Guards are hired like boosts, as many as the diamonds pay for, but the purchase is confirmed by
// a message and a cash sound.
TEST_F(DiamondShopTest, GuardsAreHiredInBulkIntoThePalace) {
    EXPECT_EQ(guard_button_label("archer"), "Archer Guard - 30💎");
    EXPECT_EQ(guard_button_label("warrior"), "Warrior Guard - 40💎");
    EXPECT_EQ(guard_button_label("mage"), "Mage Guard - 35💎");

    struct Case {
        const char* guard_class;
        std::int64_t diamonds, count, left;
        const char* message;
    };
    // 95 / 30 hires 3 archers and leaves 5. The second archer case adds to the same entry, and it
    // also covers the singular "guard" for a count of one.
    const Case cases[] = {
        {"archer", 95, 3, 5, "Hired 3 Archer guards for 90 diamonds!"},
        {"archer", 30, 1, 0, "Hired 1 Archer guard for 30 diamonds!"},
        {"mage", 70, 2, 0, "Hired 2 Mage guards for 70 diamonds!"},
    };
    game_state.erase("palace");  // hiring creates the palace record
    // A running total of what the table says was hired; it is checked against the 4 expected in
    // the palace.
    std::int64_t archers = 0;
    for (const auto& c : cases) {
        // Cleared for each case, so the check below proves one cash sound per purchase rather than
        // one per guard.
        sound->calls.clear();
        game_state["diamonds"] = c.diamonds;
        DiamondPurchase purchase = buy_guard(c.guard_class);
        EXPECT_TRUE(purchase.success);
        EXPECT_EQ(purchase.title, "Guards Hired!");
        EXPECT_EQ(purchase.message, c.message);
        EXPECT_EQ(game_state["diamonds"], c.left);
        EXPECT_EQ(sound->calls, Texts{"cash"});
        if (std::string(c.guard_class) == "archer") {
            archers += c.count;
        }
    }
    const Json& palace = game_state["palace"];
    EXPECT_EQ(palace["in_palace"], false);
    // The two archer purchases share one entry, 3 + 1 = 4, and stay at level 1. The comparison
    // covers the whole map, so an extra field or an extra guard class would fail it.
    EXPECT_EQ(palace["guards"], Json({{"archer", {{"count", 4}, {"level", 1}}},
                                      {"mage", {{"count", 2}, {"level", 1}}}}))
        << "a new entry has no collection time";
    EXPECT_EQ(archers, 4);
    EXPECT_EQ(saves->auto_saves, 3);
    EXPECT_TRUE(speech->lines.empty()) << "hiring is confirmed by the box alone";
}

// Hiring more of a class changes only the count: 80 diamonds buy 80 / 40 = 2 warriors, 2 + 2 = 4.
// Replacing the entry with a new one would lose the level and the collection time.
TEST_F(DiamondShopTest, HiringKeepsAGuardsLevelAndClock) {
    game_state["palace"]["guards"]["warrior"] = {
        {"count", 2}, {"level", 3}, {"lastCollection", 1'699'999'000'000.0}};
    game_state["diamonds"] = 80;
    ASSERT_TRUE(buy_guard("warrior").success);
    EXPECT_EQ(game_state["palace"]["guards"]["warrior"],
              Json({{"count", 4}, {"level", 3}, {"lastCollection", 1'699'999'000'000.0}}));
}

TEST_F(DiamondShopTest, GuardRefusals) {
    // One diamond less than an archer costs. The message names the price per guard, since a
    // purchase may cover several.
    game_state["diamonds"] = 29;
    Json before = game_state;
    DiamondPurchase poor = buy_guard("archer");
    EXPECT_FALSE(poor.success);
    EXPECT_EQ(poor.title, "Insufficient Funds");
    EXPECT_EQ(poor.message, "Need 30 diamonds per guard, you have 29");
    expect_unchanged(before);

    // Enough for any guard on sale, so the names below are refused for what they are. Such a
    // refusal has an empty message and changes nothing.
    game_state["diamonds"] = 500;
    before = game_state;
    for (const char* not_for_sale : {"monster", "Slime", "dragon"}) {
        DiamondPurchase purchase = buy_guard(not_for_sale);
        EXPECT_FALSE(purchase.success) << not_for_sale;
        EXPECT_TRUE(purchase.message.empty()) << not_for_sale;
    }
    expect_unchanged(before);
}

// Each guard class at exactly its price hires one; a diamond less hires none and changes nothing.
TEST_F(DiamondShopTest, AGuardIsHiredAtExactlyItsPrice) {
    struct Case {
        const char* guard_class;
        std::int64_t price;
        const char* hired;
    };
    const Case cases[] = {
        {"archer", 30, "Hired 1 Archer guard for 30 diamonds!"},
        {"warrior", 40, "Hired 1 Warrior guard for 40 diamonds!"},
        {"mage", 35, "Hired 1 Mage guard for 35 diamonds!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guard_class);
        // Each case starts without a palace. The refused call must not create one either, since
        // the record has to equal the copy taken below, and the accepted call must then end with a
        // count of exactly 1.
        game_state.erase("palace");
        // The successful purchase of the case before left one save and one sound, which would fail
        // the check for an unchanged record.
        saves->auto_saves = 0;
        sound->calls.clear();
        game_state["diamonds"] = c.price - 1;
        Json before = game_state;
        DiamondPurchase poor = buy_guard(c.guard_class);
        EXPECT_FALSE(poor.success);
        EXPECT_EQ(poor.message, "Need " + std::to_string(c.price) +
                                    " diamonds per guard, you have " + std::to_string(c.price - 1));
        expect_unchanged(before);

        game_state["diamonds"] = c.price;
        DiamondPurchase bought = buy_guard(c.guard_class);
        EXPECT_TRUE(bought.success);
        EXPECT_EQ(bought.message, c.hired);
        EXPECT_EQ(game_state["diamonds"], 0);
        EXPECT_EQ(game_state["palace"]["guards"][c.guard_class],
                  Json({{"count", 1}, {"level", 1}}));
        EXPECT_EQ(saves->auto_saves, 1);
        EXPECT_EQ(sound->calls, Texts{"cash"});
    }
}

// Every weapon on sale, with the price, element and damage its button shows: at exactly its
// price it is bought, a diamond less is refused with the record unchanged.
TEST_F(DiamondShopTest, EveryWeaponIsBoughtAtExactlyItsPrice) {
    struct Case {
        const char* key;
        std::int64_t price;
        const char* label;
        const char* spoken;
    };
    // The catalogue's bubble gun is not in this list. Prices rise by 50 and damage by 2 from row
    // to row, so a swapped or skipped row shows up at once.
    const Case cases[] = {
        {"slime_cannon", 100, "Slime Cannon - 100💎 (poison, 12 base damage)",
         "Purchased Slime Cannon for 100 diamonds!"},
        {"flame_thrower", 150, "Flame Thrower - 150💎 (fire, 14 base damage)",
         "Purchased Flame Thrower for 150 diamonds!"},
        {"ice_blaster", 200, "Ice Blaster - 200💎 (ice, 16 base damage)",
         "Purchased Ice Blaster for 200 diamonds!"},
        {"lightning_rod", 250, "Lightning Rod - 250💎 (lightning, 18 base damage)",
         "Purchased Lightning Rod for 250 diamonds!"},
        {"shadow_blade", 300, "Shadow Blade - 300💎 (shadow, 20 base damage)",
         "Purchased Shadow Blade for 300 diamonds!"},
        {"wind_bow", 350, "Wind Bow - 350💎 (wind, 22 base damage)",
         "Purchased Wind Bow for 350 diamonds!"},
        {"light_staff", 400, "Light Staff - 400💎 (light, 24 base damage)",
         "Purchased Light Staff for 400 diamonds!"},
        {"rock_launcher", 450, "Rock Launcher - 450💎 (earth, 26 base damage)",
         "Purchased Rock Launcher for 450 diamonds!"},
        {"cosmic_ray", 500, "Cosmic Ray - 500💎 (cosmic, 28 base damage)",
         "Purchased Cosmic Ray for 500 diamonds!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(weapon_button_label(c.key), c.label);
        // An empty map rather than a missing one: a missing map would also be given a bubble gun,
        // and the comparison with a single entry below would fail.
        game_state["weapons"] = Json::object();
        speech->lines.clear();
        saves->auto_saves = 0;
        game_state["diamonds"] = c.price - 1;
        // Copied after the map is emptied and the diamonds are set, so only the refused call can
        // cause a difference.
        Json before = game_state;
        DiamondPurchase poor = buy_weapon(c.key);
        EXPECT_FALSE(poor.success);
        EXPECT_EQ(poor.message, "Need " + std::to_string(c.price) + " diamonds, you have " +
                                    std::to_string(c.price - 1));
        expect_unchanged(before);
        // A refused weapon stays silent and answers only with its message, unlike a refused boost.
        EXPECT_TRUE(speech->lines.empty());

        game_state["diamonds"] = c.price;
        ASSERT_TRUE(buy_weapon(c.key).success);
        EXPECT_EQ(game_state["diamonds"], 0);
        // The whole map is compared, so this shows both that the right key was stored and that
        // nothing else was added.
        EXPECT_EQ(game_state["weapons"], Json({{c.key, {{"level", 1}}}}));
        EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{c.spoken, "narrator"}}));
        EXPECT_EQ(saves->auto_saves, 1);
    }
}

// An egg at exactly its price hatches; a diamond less is refused before anything is drawn.
TEST_F(DiamondShopTest, AnEggHatchesAtExactlyItsPrice) {
    struct Case {
        const char* rarity;
        std::int64_t price;
    };
    // The two rarities with their prices; each is tried one diamond short and then at the exact
    // price.
    for (const Case& c : {Case{"common", 25}, Case{"legendary", 100}}) {
        SCOPED_TRACE(c.rarity);
        // No pets owned, so each rarity has candidates, and the size check after the purchase can
        // expect exactly one.
        game_state["pets"] = Json::object();
        game_state["diamonds"] = c.price - 1;
        Json before = game_state;
        DiamondPurchase poor = buy_pet_egg(c.rarity);
        EXPECT_FALSE(poor.success);
        EXPECT_EQ(poor.message, "Need " + std::to_string(c.price) + " diamonds, you have " +
                                    std::to_string(c.price - 1));
        expect_unchanged(before);

        game_state["diamonds"] = c.price;
        // Index 0 takes the first candidate and is valid for a list of any length above zero. It
        // is set only after the refusal, which needs no random number.
        random->values = {0};
        ASSERT_TRUE(buy_pet_egg(c.rarity).success);
        EXPECT_EQ(game_state["diamonds"], 0);
        EXPECT_EQ(game_state["pets"].size(), 1u);
        // The hatched egg was saved once. Without this reset the unchanged check in the next pass
        // would count that save against its refusal.
        saves->auto_saves = 0;
    }
}

}  // namespace
}  // namespace glimmerfen
