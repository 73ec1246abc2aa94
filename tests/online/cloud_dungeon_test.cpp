/*
 * Checks which part of the dungeon survives the cloud save: the resources do, while the floor, the
 * traps, being inside and the fight clock start afresh. The first two tests call the two format
 * conversions directly on hand-written JSON, including records with missing or malformed parts.
 * The last one saves to the service, empties the game state and loads it again.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"
#include "rules/dungeon/dungeon.h"
#include "rules/seams/saving.h"
#include "rules/state/game_state.h"
#include "service_fixture.h"

namespace glimmerfen {
namespace {

TEST(CloudDungeon, OnlyTheResourcesTravelAndComeBackInAFreshRecord) {
    Json state = Json::parse(R"({"dungeon": {"in_dungeon": true, "current_floor": 3,
        "traps": {"spikes": 2}, "last_combat_time": 1700000000000.0,
        "resources": {"stone": 5, "wood": 0, "crystal": 3, "iron": 0, "essence": 4}}})");
    Json record = convert_to_cloud_format(state);
    // Comparing the dumped text also fixes the order of the keys and shows that resources at 0 are
    // kept, not dropped.
    EXPECT_EQ(record["dungeon"].dump(),
              R"({"resources":{"stone":5,"wood":0,"crystal":3,"iron":0,"essence":4}})");
    // The state began inside on floor 3 with a trap, so the false, the 1 and the empty traps here
    // are fresh values, not copies.
    EXPECT_EQ(convert_from_cloud_format(record)["dungeon"].dump(),
              R"({"in_dungeon":false,"current_floor":1,"traps":{},)"
              R"("resources":{"stone":5,"wood":0,"crystal":3,"iron":0,"essence":4}})");
}

TEST(CloudDungeon, ARecordWithoutResourcesReadsAsBefore) {
    struct Case {
        const char* what;
        const char* state_dungeon;   // in the game's record
        const char* record_dungeon;  // in the cloud record
    };
    const Case cases[] = {
        {"no resources won yet", R"({"in_dungeon": false, "current_floor": 1})",
         R"({"current_floor": 2})"},
        {"not a map", "7", R"("lots")"},
        {"resources that are not a map", R"({"resources": [1, 2]})", R"({"resources": 5})"},
    };
    // The two halves of a case are separate inputs, one for each direction. Without a usable
    // resource map, neither direction makes a dungeon entry at all.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Json state = {{"dungeon", Json::parse(each.state_dungeon)}};
        EXPECT_FALSE(convert_to_cloud_format(state).contains("dungeon"));
        Json record = {{"dungeon", Json::parse(each.record_dungeon)}};
        EXPECT_FALSE(convert_from_cloud_format(record).contains("dungeon"));
    }
    Json odd = Json::parse(R"({"dungeon": {"resources": {"stone": "many", "wood": 2.9}}})");
    // Entries are judged one by one: the text is left out, not read as 0, and 2.9 is cut to 2.
    EXPECT_EQ(convert_from_cloud_format(odd)["dungeon"]["resources"].dump(), R"({"wood":2})");
}

using CloudDungeonSave = test::OnlineTest;

// Resources won in the dungeon are still there after a restart; being inside and the fight
// clock are not.
TEST_F(CloudDungeonSave, DungeonResourcesSurviveARestart) {
    log_in_new_player();
    ASSERT_TRUE(load_game_state_from_cloud());
    initialize_dungeon();
    game_state["dungeon"]["in_dungeon"] = true;
    game_state["dungeon"]["last_combat_time"] = 1700000000000.0;
    game_state["dungeon"]["resources"] = {{"stone", 15}, {"wood", 3}, {"essence", 4}};
    ASSERT_TRUE(save_game_state_to_cloud());

    // This stands in for the restart: with the memory emptied, the resources below can come only
    // from the service.
    game_state = Json::object();
    ASSERT_TRUE(load_game_state_from_cloud());
    initialize_dungeon();
    // Just the three saved resources are expected, so initialize_dungeon must leave a loaded map
    // as it is and not fill in the others.
    EXPECT_EQ(game_state["dungeon"]["resources"].dump(), R"({"stone":15,"wood":3,"essence":4})");
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    EXPECT_EQ(game_state["dungeon"]["current_floor"], 1);
    EXPECT_FALSE(game_state["dungeon"].contains("last_combat_time"));
}

}  // namespace
}  // namespace glimmerfen
