// The push into the player's own table, against a local table service that checks each
// request's signature on its own and keeps the items in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "online/cloud_sync.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"
#include "table_service_peer.h"

namespace glimmerfen::test {
namespace {

// The peer must be started for the same region that the configuration names, because the region is
// part of what a request is signed for.
constexpr const char* REGION = "eu-west-1";
constexpr const char* TABLE = "BubbleArchive";
// The table the sync uses when the configuration names none. The peer serves it as well, so a push
// that went astray would be noticed there.
constexpr const char* DEFAULT_TABLE = "GlimmerfenSaves";

// A summary's fields, checked as the text they are written as, so that their order counts.
const char* const FULL_RECORD = R"({
    "username": "ann", "bubbles": 1234567, "bubble_count": 1234567, "bubbles_per_second": 12.5,
    "diamonds": 40, "rubies": 7, "combat_level": 3, "last_spa_visit": 2.5,
    "pets": {"Fairy": {"level": 3, "hunger": 20.5}, "Wave Spirit": {"hunger": 1}},
    "weapons": {"bubble_gun": {"level": 4}, "slime_cannon": {"count": 2, "level": 1, "element": "ice"}},
    "dungeon": {"current_floor": 5, "traps": {"spikes": {"level": 2}}, "in_dungeon": true},
    "palace": {"guards": {"archer": {"count": 2, "level": 1}}, "quests": {"q1": {"done": false}},
              "resources": {"gold": 9}}
})";

// One peer serves the whole suite and is emptied before each test, so a test can count requests
// and items from zero. The tests write config.json and set game_state, then call sync_to_cloud and
// look at what the peer received.
class CloudSyncTest : public RulesTest {
  protected:
    static void SetUpTestSuite() { peer = new TableServicePeer(REGION, {TABLE, DEFAULT_TABLE}); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }

    void SetUp() override {
        RulesTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so a peer that did not start is
        // reported once with its reason instead of as a string of failed pushes.
        ASSERT_TRUE(peer->error().empty()) << peer->error();
        peer->reset();
    }

    static void write_config(const nlohmann::json& config) {
        write_file("config.json", config.dump());
    }

    // A complete, valid configuration, which tests then alter in one respect. Passing another
    // secret makes the client sign with a key the peer does not accept.
    static nlohmann::json peer_config(const std::string& secret = TableServicePeer::SECRET) {
        return {{"aws_access_key_id", TableServicePeer::ACCESS_KEY},
                {"aws_secret_access_key", secret},
                {"aws_region", REGION},
                {"dynamodb_table", TABLE},
                {"table_service_url", peer->url()}};
    }

    // The one item stored under a name, or null.
    static nlohmann::json stored_item(const std::string& table, const std::string& username) {
        for (const auto& item : peer->items(table)) {
            // Items are kept in the table service's typed form, where a text value sits under "S",
            // so the name has to be unwrapped before comparing.
            if (item["username"]["S"] == username) {
                return item;
            }
        }
        return nullptr;
    }

    static TableServicePeer* peer;
};

TableServicePeer* CloudSyncTest::peer = nullptr;

TEST_F(CloudSyncTest, TheSummaryHasItsFieldsInOrderAndChangesNothing) {
    struct Case {
        const char* record;
        const char* summary;
    };
    // Pets are cut down to their level and weapons to count and level, with 1 for whatever is
    // missing: the Wave Spirit gets level 1 and the bubble gun count 1. Palace resources and
    // in_dungeon are left out. An empty state still yields each field, with 1 for the rate, the
    // floor and the combat level.
    const Case cases[] = {
        {FULL_RECORD,
         R"({"bubbles":1234567,"bubblesPerSecond":12.5,"diamonds":40,"rubies":7,)"
         R"("pets":{"Fairy":{"level":3},"Wave Spirit":{"level":1}},)"
         R"("weapons":{"bubble_gun":{"count":1,"level":4},"slime_cannon":{"count":2,"level":1}},)"
         R"("dungeon":{"currentFloor":5,"traps":{"spikes":{"level":2}}},)"
         R"("palace":{"guards":{"archer":{"count":2,"level":1}},"quests":{"q1":{"done":false}}},)"
         R"("combatLevel":3,"lastSave":1700000000250,"lastSpaVisit":2500})"},
        {"{}",
         R"({"bubbles":0,"bubblesPerSecond":1,"diamonds":0,"rubies":0,"pets":{},"weapons":{},)"
         R"("dungeon":{"currentFloor":1,"traps":{}},"palace":{"guards":{},"quests":{}},)"
         R"("combatLevel":1,"lastSave":1700000000250,"lastSpaVisit":0})"},
    };
    // Times are written in whole milliseconds: this clock gives 1700000000250, and the last spa
    // visit of 2.5 becomes 2500.
    clock->seconds = 1'700'000'000.25;
    for (const auto& each : cases) {
        game_state = Json::parse(each.record);
        const Json before = game_state;
        EXPECT_EQ(prepare_cloud_data().dump(), each.summary);
        EXPECT_EQ(game_state, before);
    }
}

TEST_F(CloudSyncTest, ThePushStoresTheExactItemAndASecondReplacesIt) {
    game_state = Json::parse(FULL_RECORD);
    write_config(peer_config());
    const Json before = game_state;
    // Taken before the push while the clock stands still, so its lastSave matches the one in the
    // pushed item and the two texts can be compared exactly.
    const Json first_summary = prepare_cloud_data();

    auto result = sync_to_cloud();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "Game saved to cloud!");
    EXPECT_EQ(game_state, before);
    auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["target"], "DynamoDB_20120810.PutItem");
    EXPECT_EQ(requests[0]["contentType"], "application/x-amz-json-1.0");
    // The peer notes a problem when the signature does not check out, so null means that the
    // request was accepted as signed.
    EXPECT_TRUE(requests[0]["problem"].is_null()) << requests[0]["problem"];
    auto items = peer->items(TABLE);
    ASSERT_EQ(items.size(), 1u);
    // The summary is stored as one string, not as nested attributes. The number type "N" carries
    // its value as text, hence the quotes around the time.
    EXPECT_EQ(items[0], (nlohmann::json{{"username", {{"S", "ann"}}},
                                        {"gameData", {{"S", first_summary.dump()}}},
                                        {"lastSave", {{"N", "1700000000000"}}}}));

    set_bubble_balance(99);
    // Adding 60.5 seconds moves the time stamp from 1700000000000 to 1700000060500, which tells
    // the second item from the first.
    clock->seconds += 60.5;
    ASSERT_TRUE(sync_to_cloud().success);
    items = peer->items(TABLE);
    ASSERT_EQ(items.size(), 1u) << "the second push replaces the first item";
    auto data = nlohmann::json::parse(items[0]["gameData"]["S"].get<std::string>());
    EXPECT_EQ(data["bubbles"], 99);
    EXPECT_EQ(data["lastSave"], 1700000060500);
    EXPECT_EQ(items[0]["lastSave"]["N"], "1700000060500");
    EXPECT_TRUE(peer->items(DEFAULT_TABLE).empty());
    auto log = file_lines("debug.log");
    // Each successful push writes one line, and the failed lookups or retries that would add
    // others are absent.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].ends_with("] Cloud sync successful for user ann")) << log[0];
}

// No table and no region set: the item goes to the default table, signed for the default region
// (a peer of that region refuses any other credential scope).
TEST_F(CloudSyncTest, WithoutTableOrRegionTheDefaultsServe) {
    // The shared peer serves another region, so a second peer is started for the default one. A
    // push signed for any other region would be recorded as a problem.
    TableServicePeer default_region("us-east-1", {DEFAULT_TABLE});
    ASSERT_TRUE(default_region.error().empty()) << default_region.error();
    write_config({{"aws_access_key_id", TableServicePeer::ACCESS_KEY},
                  {"aws_secret_access_key", TableServicePeer::SECRET},
                  {"table_service_url", default_region.url()}});
    auto result = sync_to_cloud();
    EXPECT_TRUE(result.success) << result.message;
    auto items = default_region.items(DEFAULT_TABLE);
    ASSERT_EQ(items.size(), 1u);
    // No username was set in this test, so the item is stored under "unknown".
    EXPECT_EQ(items[0]["username"]["S"], "unknown");
    EXPECT_TRUE(default_region.requests()[0]["problem"].is_null());
}

TEST_F(CloudSyncTest, TheEnvironmentNamesTheEndpointBeforeTheFile) {
    game_state["username"] = "bea";
    auto config = peer_config();
    // The address in the file leads nowhere, so the push can succeed only if the environment
    // variable takes precedence.
    config["table_service_url"] = "http://127.0.0.1:1";
    write_config(config);
    // The slash at the end checks that joining the address and the path copes with it.
    setenv("TABLE_SERVICE_URL", (peer->url() + "/").c_str(), 1);
    auto result = sync_to_cloud();
    // The variable belongs to the whole process, so it is removed before the checks, or later
    // tests would be sent to this address too.
    unsetenv("TABLE_SERVICE_URL");
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_FALSE(stored_item(TABLE, "bea").is_null());
}

TEST_F(CloudSyncTest, WithoutAConfigOrBothCredentialsNothingIsSent) {
    // The peer was emptied in SetUp and is not reset in between, so the empty list covers all the
    // attempts made so far in this test.
    auto refused_without_sending = [&](const std::string& expected) {
        auto result = sync_to_cloud();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, expected);
        EXPECT_TRUE(peer->requests().empty());
    };
    refused_without_sending("No cloud config found");

    for (const char* key : {"aws_access_key_id", "aws_secret_access_key"}) {
        // An empty string and null count as not configured, just as the removed key does further
        // down. Each credential is tried by itself while the other stays valid.
        for (const nlohmann::json& value : {nlohmann::json(""), nlohmann::json(nullptr)}) {
            auto config = peer_config();
            config[key] = value;
            write_config(config);
            SCOPED_TRACE(std::string(key) + " = " + value.dump());
            refused_without_sending("AWS credentials not configured");
        }
        auto config = peer_config();
        config.erase(key);
        write_config(config);
        refused_without_sending("AWS credentials not configured");
    }
    // A missing configuration or credential is reported in the result but not logged, since a
    // player may simply not have set up the sync.
    EXPECT_TRUE(file_lines("debug.log").empty());

    // The text breaks off after the secret, so the file is unreadable and yet contains it. The
    // expected messages are fixed texts and have no room for any of the file's content.
    write_file("config.json", std::string(R"({"aws_secret_access_key": ")") +
                                  TableServicePeer::SECRET + "\", oops");
    refused_without_sending("Cloud sync failed: config.json is not a JSON object");
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with("] Cloud sync error: config.json is not a JSON object")) << log[0];
}

// The service's answers name the key id they were given; neither credential may reach the
// player's screen or the log.
TEST_F(CloudSyncTest, RefusalsAnswerFalseWithoutCredentialMaterial) {
    struct Case {
        const char* name;
        nlohmann::json config;
        const char* reason;
    };
    auto unknown_table = peer_config();
    unknown_table["dynamodb_table"] = "NoSuchTable";
    auto wrong_secret = peer_config("the-wrong-secret/0123456789");
    auto no_service = peer_config();
    no_service["table_service_url"] = "http://127.0.0.1:1";
    // The reasons are compared as prefixes, because the cause of a failed connection varies with
    // the platform. In the first one the key id from the service's answer has been replaced by
    // three asterisks.
    const Case cases[] = {
        {"wrong secret", wrong_secret,
         "the table service answered HTTP 400 InvalidSignatureException: The request signature we "
         "calculated does not match the signature you provided. Check your AWS Secret Access Key "
         "and signing method. Credential=***/eu-west-1/dynamodb"},
        {"unknown table", unknown_table,
         "the table service answered HTTP 400 ResourceNotFoundException: Requested resource not "
         "found"},
        {"no service", no_service, "the table service could not be reached: "},
    };
    game_state["username"] = "cai";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        write_config(each.config);
        // Removing the log before each push means that the search below cannot match an entry from
        // an earlier case.
        std::filesystem::remove("debug.log");
        auto result = sync_to_cloud();
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.message.starts_with(std::string("Cloud sync failed: ") + each.reason))
            << result.message;
        auto log = read_file("debug.log");
        // "Cloud sync failed: " is 19 characters long, so the substring is the bare reason, which
        // the log must repeat under its own prefix.
        EXPECT_NE(log.find("] Cloud sync error: " + result.message.substr(19) + "\n"),
                  std::string::npos)
            << log;
        // The case's own configuration supplies the values to look for, so the wrong secret is
        // searched for in its case as well.
        for (const std::string& secret :
             {each.config["aws_access_key_id"].get<std::string>(),
              each.config["aws_secret_access_key"].get<std::string>()}) {
            EXPECT_EQ(result.message.find(secret), std::string::npos) << result.message;
            EXPECT_EQ(log.find(secret), std::string::npos) << log;
        }
    }
    EXPECT_TRUE(stored_item(TABLE, "cai").is_null());
    auto requests = peer->requests();
    // There were three pushes but two requests, because the last case pointed at an address where
    // the peer does not listen.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["problem"], "signature does not match");
    // The push to the unknown table was signed correctly, so the missing table alone caused its
    // refusal.
    EXPECT_TRUE(requests[1]["problem"].is_null());
}

}  // namespace
}  // namespace glimmerfen::test
