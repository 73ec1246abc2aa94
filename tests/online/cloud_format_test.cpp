/*
 * Checks the conversion between the live game state and the record stored in the cloud, in both
 * directions. States and records are written as JSON literals, passed through
 * convert_to_cloud_format or convert_from_cloud_format, and compared with the expected result.
 * Going out, balances and boost values turn into text; coming back, that text is parsed, and
 * damaged values fall back to zero. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"

namespace glimmerfen {
namespace {

// Key order is not part of the record's meaning.
nlohmann::json unordered(const Json& value) {
    // Plain nlohmann::json holds object keys sorted, so after this reparse two records that differ
    // in insertion order alone compare equal.
    return nlohmann::json::parse(value.dump());
}

TEST(CloudFormat, AStateWithOnlyDiamondsGetsTheFiveFieldsThatAreAlwaysThere) {
    Json record = convert_to_cloud_format({{"diamonds", 7}});
    // The missing balance and rubies are filled in as the text "0", while diamonds stay the number
    // 7. The comparison covers the whole record, so an extra field would fail it too.
    EXPECT_EQ(unordered(record), nlohmann::json::parse(R"({"bubbleCount": "0", "rubies": "0",
                                "upgrades": {}, "diamonds": 7, "username": ""})"));
}

TEST(CloudFormat, NumbersTravelAsDecimalText) {
    // Both balance keys hold the same value because both stand for the single bubbleCount field of
    // the record.
    Json state = {{"bubbles", 1234},
                  {"bubble_count", 1234},
                  {"rubies", 56},
                  {"weekly_bubbles", 99},
                  {"boost_multiplier", 2.0},
                  {"boost_end_time", 1700000000.25},
                  {"bubbles_per_second", 3.5},
                  {"upgrades", {{"Auto Popper", {{"cost", 115}, {"count", 2}}}}}};
    Json record = convert_to_cloud_format(state);
    EXPECT_EQ(record["bubbleCount"], "1234");
    EXPECT_EQ(record["rubies"], "56");
    EXPECT_EQ(record["weeklyBubbles"], "99");
    // A whole-valued double keeps its ".0", so 2.0 becomes "2.0" and not "2".
    EXPECT_EQ(record["boostMultiplier"], "2.0");
    EXPECT_EQ(record["boostEndTime"], "1700000000.25");
    EXPECT_EQ(record["bubblesPerSecond"], 3.5) << "the rate stays a number";
    // Costs inside upgrades are not turned into text on the way out, unlike the top-level balance.
    EXPECT_EQ(record["upgrades"]["Auto Popper"]["cost"], 115);
}

TEST(CloudFormat, FractionsUseTheShortestTextThatReadsBackTheSame) {
    struct Case {
        double value;
        const char* text;
    };
    // One third needs sixteen digits to read back as the same double. A fixed, smaller number of
    // decimals would pass for 1.25 but fail the exact comparison below.
    for (const auto& [value, text] : {Case{2.0, "2.0"}, Case{1.25, "1.25"}, Case{0.1, "0.1"},
                                      Case{1.0 / 3.0, "0.3333333333333333"}}) {
        Json record = convert_to_cloud_format({{"boost_multiplier", value}});
        EXPECT_EQ(record["boostMultiplier"], text);
        Json back = convert_from_cloud_format(record);
        EXPECT_EQ(back["boost_multiplier"].get<double>(), value) << text;
    }
}

TEST(CloudFormat, AValueThatIsNotANumberIsStoredUnchanged) {
    // A value that is present but not numeric passes through as it is: null stays null instead of
    // becoming "0", which is what a missing rubies key gets.
    Json record = convert_to_cloud_format({{"rubies", "lots"}, {"weekly_bubbles", nullptr}});
    EXPECT_EQ(record["rubies"], "lots");
    EXPECT_TRUE(record["weeklyBubbles"].is_null());
}

TEST(CloudFormat, KeysTheRecordDoesNotCarryAreLeftOut) {
    // This palace holds just in_palace, so it has neither guards nor resources worth storing and
    // the whole key is dropped.
    Json record = convert_to_cloud_format({{"palace", {{"in_palace", true}}},
                                           {"dungeon", Json::object()},
                                           {"last_save", 5.0},
                                           {"pets", {{"Fairy", {{"level", 2}}}}},
                                           {"combat_type", "spellcaster"}});
    EXPECT_FALSE(record.contains("palace"));
    EXPECT_FALSE(record.contains("dungeon"));
    EXPECT_FALSE(record.contains("lastSave"));
    EXPECT_EQ(record["pets"], Json::parse(R"({"Fairy": {"level": 2}})"));
    EXPECT_EQ(record["combatType"], "spellcaster");
}

TEST(CloudFormat, ReadingBackParsesTextAndTakesNumbersAsTheyAre) {
    struct Case {
        const char* record;
        const char* key;
        Json expected;
    };
    // The balance and rubies are read as whole numbers, so "12.5" gives 0, while weekly bubbles
    // accept "2.5". Spaces around the digits are tolerated, as " 77 " shows. Within an upgrade the
    // cost alone is parsed: "n": "2" stays text.
    const Case cases[] = {
        {R"({"bubbleCount": "1234"})", "bubbles", 1234},
        {R"({"bubbleCount": "1234"})", "bubble_count", 1234},
        {R"({"bubbleCount": "abc"})", "bubbles", 0},
        {R"({"bubbleCount": "12.5"})", "bubble_count", 0},
        {R"({"bubbleCount": " 77 "})", "bubbles", 77},
        {R"({"bubbleCount": 88})", "bubble_count", 88},
        {R"({"rubies": "9"})", "rubies", 9},
        {R"({"rubies": "nine"})", "rubies", 0},
        {R"({"weeklyBubbles": "2.5"})", "weekly_bubbles", 2.5},
        {R"({"weeklyBubbles": "abc"})", "weekly_bubbles", 0.0},
        {R"({"boostEndTime": "1700000000.25"})", "boost_end_time", 1700000000.25},
        {R"({"bubblesPerSecond": "1.5"})", "bubbles_per_second", 1.5},
        {R"({"bubblesPerSecond": "fast"})", "bubbles_per_second", 0.0},
        {R"({"bubblesPerSecond": 4})", "bubbles_per_second", 4},
        {R"({"upgrades": {"A": {"cost": "115"}}})", "upgrades", {{"A", {{"cost", 115}}}}},
        {R"({"upgrades": {"A": {"cost": 115}}})", "upgrades", {{"A", {{"cost", 115}}}}},
        {R"({"upgrades": {"A": {"cost": "x", "n": "2"}}})",
         "upgrades",
         {{"A", {{"cost", 0}, {"n", "2"}}}}},
        {R"({"username": "ann", "lastWelcomeDate": "2024-01-02"})", "last_welcome_date",
         "2024-01-02"},
    };
    for (const auto& each : cases) {
        Json state = convert_from_cloud_format(Json::parse(each.record));
        EXPECT_EQ(state[each.key], each.expected) << each.record;
        // nlohmann compares numbers by value across types, so 0 would equal 0.0. The type needs
        // its own check to prove that float fields come back as floats, even from unparsable text.
        if (each.expected.is_number_float()) {
            EXPECT_TRUE(state[each.key].is_number_float()) << each.record;
        }
    }
}

TEST(CloudFormat, ARecordWithoutBubbleCountSetsNoBalanceAndUnknownFieldsAreIgnored) {
    Json state = convert_from_cloud_format(Json::parse(R"({"diamonds": 3, "mystery": 1})"));
    // Comparing the whole state shows that no zero balance was invented. A caller merging this
    // result would otherwise wipe the live balance.
    EXPECT_EQ(state, Json::parse(R"({"diamonds": 3})"));
}

TEST(CloudFormat, AFullStateSurvivesTheRoundTrip) {
    Json state = Json::parse(R"({
        "bubbles": 1500, "bubble_count": 1500, "rubies": 12, "diamonds": 40,
        "weekly_bubbles": 300.0, "boost_multiplier": 2.5, "boost_end_time": 1700000123.5,
        "bubbles_per_second": 7.25, "username": "ann", "combat_type": "weapon_user",
        "upgrades": {"Auto Popper": {"cost": 66, "count": 3, "bps": 1}},
        "pets": {"Fairy": {"level": 3, "hunger": 20.5}},
        "weapons": {"slime_cannon": {"level": 2}}, "library": {"in_library": false},
        "learned_spells": {"fireball": {"level": 1}}, "artifacts": ["orb"],
        "enable_visuals": false, "player_voice": "en+f3"})");
    // The way back may list the keys in another order, so both sides are compared without it.
    EXPECT_EQ(unordered(convert_from_cloud_format(convert_to_cloud_format(state))),
              unordered(state));
}

TEST(CloudFormat, TreasureChanceAndCombatExperienceAreKept) {
    Json record = convert_to_cloud_format({{"treasure_chance", 3}, {"combat_xp", 95}});
    EXPECT_EQ(record["treasureChance"], 3);
    EXPECT_EQ(record["combatXp"], 95);
    EXPECT_EQ(convert_from_cloud_format(record)["treasure_chance"], 3);
    EXPECT_EQ(convert_from_cloud_format(record)["combat_xp"], 95);

    // An older record simply lacks them, and the game's own defaults stay in force.
    Json older = convert_from_cloud_format(Json::parse(R"({"diamonds": 3, "combatLevel": 2})"));
    EXPECT_FALSE(older.contains("treasure_chance"));
    EXPECT_FALSE(older.contains("combat_xp"));
}

TEST(CloudFormat, ThePalaceKeepsItsGuardsAndResourcesButStartsOutsideWithFreshClocks) {
    Json state = Json::parse(R"({"palace": {
        "in_palace": true, "lastQuestTime": 1.7e12, "lastCombatTime": 1.7e12,
        "quests": {"q": 1}, "scrolls": ["Fire Trap"], "traps": {"fire": 2},
        "guards": {"archer": {"count": 3, "level": 2, "lastCollection": 1.7e12},
                   "Shadow Beast": {"count": 1, "lastCollection": 1.7e12}},
        "resources": {"essence": 0, "stone": 57}}})");
    Json record = convert_to_cloud_format(state);
    // Stored guards keep count and level, and the Shadow Beast without a level gets 1. Clocks,
    // quests, scrolls and traps are dropped. Essence at 0 is still stored, so zero is not treated
    // as missing.
    EXPECT_EQ(unordered(record["palace"]), nlohmann::json::parse(R"({
        "guards": {"archer": {"count": 3, "level": 2}, "Shadow Beast": {"count": 1, "level": 1}},
        "resources": {"essence": 0, "stone": 57}})"));
    // Reading back adds in_palace as false and an empty quests object, although the state that was
    // stored had the player inside with a quest.
    EXPECT_EQ(unordered(convert_from_cloud_format(record)["palace"]), nlohmann::json::parse(R"({
        "in_palace": false, "quests": {},
        "guards": {"archer": {"count": 3, "level": 2}, "Shadow Beast": {"count": 1, "level": 1}},
        "resources": {"essence": 0, "stone": 57}})"));

    // Older records, and palaces with nothing to keep, read and write as before.
    for (const char* older : {R"({"diamonds": 3})", R"({"palace": 5})", R"({"palace": {}})",
                              R"({"palace": {"guards": 2, "resources": [1]}})"}) {
        // A palace that is not an object, is empty, or has guards and resources of the wrong type
        // yields no palace key in either direction.
        EXPECT_FALSE(convert_from_cloud_format(Json::parse(older)).contains("palace")) << older;
        EXPECT_FALSE(convert_to_cloud_format(Json::parse(older)).contains("palace")) << older;
    }
    // Palace numbers are not parsed from text, unlike the top-level fields: count "9" becomes 0
    // and wood "1" is dropped. The mage entry goes because it is no object, and iron 4.0 is read
    // as 4.
    Json damaged = convert_from_cloud_format(Json::parse(R"({"palace": {
        "guards": {"mage": "x", "warrior": {"count": "9"}},
        "resources": {"wood": "1", "iron": 4.0}}})"));
    EXPECT_EQ(unordered(damaged["palace"]), nlohmann::json::parse(R"({"in_palace": false,
        "quests": {}, "guards": {"warrior": {"count": 0, "level": 1}},
        "resources": {"iron": 4}})"));
}

}  // namespace
}  // namespace glimmerfen
