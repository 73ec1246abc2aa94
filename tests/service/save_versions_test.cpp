/*
 * Checks that a save which gets replaced is kept as a version, that old versions are pruned, and
 * that a version can be made the save again. The pruning test talks to the storage directly and
 * gives each save its time; the others go through a running service over HTTP and, where support
 * staff are concerned, through operator commands on the same data directory. In most tests a
 * player saves twice or more, because a first save replaces nothing and so leaves no version.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <set>

#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";
const std::string ROOK = "rook@example.com";

// 2026-01-01 00:00:00 UTC.
constexpr std::int64_t NEW_YEAR = 1'767'225'600;
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 24 * HOUR;

// The storage alone: the service reads the real clock, but every storage call is told its time.
class SaveVersionPruningTest : public ::testing::Test {
  protected:
    // Seeds an account without a save and returns its id, by which the storage files saves and
    // versions.
    std::int64_t add_player(const std::string& email) {
        store->seed_players({{email, email, 0}}, NEW_YEAR);
        return store->find_account(email)->id;
    }
    // The times stay in the order the storage lists them, newest first, so the test checks the
    // order as well as the choice of versions.
    std::vector<std::int64_t> kept_times(std::int64_t account_id) {
        std::vector<std::int64_t> times;
        for (const auto& version : store->save_versions(account_id)) {
            times.push_back(version.saved_at);
        }
        return times;
    }
    static std::string record(int bubbles) {
        return json{{"bubbleCount", std::to_string(bubbles)}}.dump();
    }

    temp_dir dir;
    // Creates the directory while the members are being set up, after the temporary one and before
    // the storage that is opened in it.
    std::filesystem::path data = [this] {
        std::filesystem::create_directories(dir.path() / "data");
        return dir.path() / "data";
    }();
    std::unique_ptr<service::storage> store = open_test_storage(data);
};

TEST_F(SaveVersionPruningTest, KeepsTheNewestTwentyAndTheLastOfEachDayForThirtyDays) {
    auto wren = add_player(WREN);
    auto rook = add_player(ROOK);
    // Two saves leave Rook one version from day 0. Pruning after Wren's saves that overlooked the
    // account would drop it as too old.
    store->put_save(rook, record(1), NEW_YEAR);
    store->put_save(rook, record(2), NEW_YEAR + HOUR);

    // Three saves a day for forty days (days 0 to 39), at 00:30, 12:00 and 23:30 UTC.
    auto time_of = [](int save) {
        constexpr std::int64_t AT[] = {HOUR / 2, 12 * HOUR, 23 * HOUR + HOUR / 2};
        // Save 4, for example, is 4 / 3 = day 1 and 4 % 3 = slot 1, so 12:00 on the second day.
        return NEW_YEAR + (save / 3) * DAY + AT[save % 3];
    };
    // The last save, 119, falls on day 39 at 23:30 and stays the current one, so it is not among
    // the versions.
    for (int save = 0; save < 120; ++save) {
        store->put_save(wren, record(save), time_of(save));
    }
    // Saves 0 to 118 were replaced. Kept: the newest twenty (99 to 118), and the last save
    // (3 d + 2) of each day d from day 10 on, of which days 33 to 39 are among the twenty.
    std::vector<std::int64_t> expected;
    // Newest first, as the storage lists them: 118 is day 39 at 12:00 and 99 is day 33 at 00:30.
    for (int save = 118; save >= 99; --save) {
        expected.push_back(time_of(save));
    }
    // Thirty days counted back from day 39, that day included, begin with day 10. Day 32 gives
    // save 98, the one just before the twenty, so the list has 20 + 23 = 43 entries with none
    // twice.
    for (int day = 32; day >= 10; --day) {
        expected.push_back(time_of(3 * day + 2));
    }
    EXPECT_EQ(kept_times(wren), expected);
    auto versions = store->save_versions(wren);
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions[0].bubbles, 118);
    // The size is that of the stored text, not of the balances read from it.
    EXPECT_EQ(versions[0].bytes, static_cast<std::int64_t>(record(118).size()));

    // Six days after the last save the next one prunes the days that fell out of the thirty.
    store->put_save(wren, record(120), time_of(119) + 6 * DAY);
    expected.clear();
    // Save 119 has now been replaced and joins the twenty, which pushes out 99. That one is not
    // the last of day 33, so no other rule keeps it.
    for (int save = 119; save >= 100; --save) {
        expected.push_back(time_of(save));
    }
    // The new save is on day 45, so the thirty days now begin with day 16 and the versions of days
    // 10 to 15 go: 20 + 17 = 37 remain.
    for (int day = 32; day >= 16; --day) {
        expected.push_back(time_of(3 * day + 2));
    }
    EXPECT_EQ(kept_times(wren), expected);

    EXPECT_EQ(kept_times(rook), std::vector<std::int64_t>{NEW_YEAR})
        << "another account's versions are left alone";
}

// Through the real service.
class SaveVersionsTest : public ::testing::Test {
  protected:
    // An empty token stands for Wren's in this helper and in saved, listed and restore. A request
    // with no session therefore has to be sent through versions or post, which pass the token on
    // as it is.
    reply store(const json& record, const std::string& email = WREN,
                const std::string& token = "") {
        return post(*client, "/prod/save", {{"userId", email}, {"gameState", record}},
                    token.empty() ? wren : token);
    }
    json saved(const std::string& email = WREN, const std::string& token = "") {
        return get(*client, with_user("/prod/save", email), token.empty() ? wren : token)
            .body["gameState"];
    }
    reply versions(const std::string& email, const std::string& token) {
        return get(*client, with_user("/prod/save/versions", email), token);
    }
    json listed(const std::string& email = WREN, const std::string& token = "") {
        return versions(email, token.empty() ? wren : token).body["versions"];
    }
    reply restore(const json& version, const std::string& email = WREN,
                  const std::string& token = "") {
        return post(*client, "/prod/save/restore", {{"userId", email}, {"version", version}},
                    token.empty() ? wren : token);
    }
    // The first argument must be the command's name, as the data directory is put right after it:
    // "unrestrict --email x" becomes "unrestrict --data-dir d --email x". Without it the command
    // would not be told which service's data to work on.
    int run_operator(std::vector<std::string> args, std::string* output = nullptr) {
        args.insert(args.begin() + 1, {"--data-dir", service->data_dir().string()});
        return run_service_command(args, output);
    }
    // The new process is started before the assignment destroys the old object, so the caller
    // stops the old one first. The client is made anew because it belongs to the process it came
    // from.
    void start_again() {
        service = std::make_unique<service_process>(dir.path() / "data");
        client = std::make_unique<httplib::Client>(service->client());
    }

    // Bubbles and rubies are written as text and diamonds as a number, so both kinds have to be
    // read. The accented letter takes two bytes in UTF-8, which makes a size in bytes differ from
    // one in characters.
    static json balances(int bubbles, int diamonds, int rubies) {
        return json{{"bubbleCount", std::to_string(bubbles)},
                    {"diamonds", diamonds},
                    {"rubies", std::to_string(rubies)},
                    {"username", "Wren \u00e9"}};
    }

    // The order matters: the service needs the directory, the client needs the service, and the
    // players are created through the running service. The two strings are the players' session
    // tokens.
    temp_dir dir;
    std::unique_ptr<service_process> service =
        std::make_unique<service_process>(dir.path() / "data");
    std::unique_ptr<httplib::Client> client = std::make_unique<httplib::Client>(service->client());
    std::string wren = create_player(*service, WREN, "Wren");
    std::string rook = create_player(*service, ROOK, "Rook");
};

TEST_F(SaveVersionsTest, ARestoredVersionBecomesTheSaveAndTheRestoreCanBeUndone) {
    const json first = balances(100, 1, 2);
    const json second = balances(200, 3, 4);
    const json third = balances(300, 5, 6);
    EXPECT_EQ(listed(), json::array()) << "a player who never saved has no versions";
    // The service stamps saves by the real clock, so the times can be bounded by readings before
    // and after but not known exactly.
    auto before = static_cast<std::int64_t>(std::time(nullptr));
    for (const auto& record : {first, second, third}) {
        ASSERT_EQ(store(record).status, 200);
    }
    auto after = static_cast<std::int64_t>(std::time(nullptr));

    auto answer = versions(WREN, wren);
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["success"], true);
    auto kept = answer.body["versions"];
    ASSERT_EQ(kept.size(), 2u) << "the current save is not a version";
    // The third save is current, so the versions are the second and then the first.
    for (const auto& [version, record] : {std::pair{kept[0], second}, std::pair{kept[1], first}}) {
        EXPECT_TRUE(version["version"].is_number_integer());
        auto saved_at = version["savedAt"].get<std::int64_t>();
        EXPECT_GE(saved_at, before);
        EXPECT_LE(saved_at, after);
        // The number and the time differ from run to run and are taken out; what is left is
        // compared as text, which also fixes the order of the keys and rules out other members.
        auto rest = version;
        rest.erase("version");
        rest.erase("savedAt");
        EXPECT_EQ(rest.dump(),
                  json({{"bytes", record.dump().size()},
                        {"bubbles", std::stoll(record["bubbleCount"].get<std::string>())},
                        {"diamonds", record["diamonds"]},
                        {"rubies", std::stoll(record["rubies"].get<std::string>())}})
                      .dump())
            << "newest first, sizes in bytes, balances read from the record";
    }
    // A later version has the larger number, even when both were saved within the same second.
    EXPECT_GT(kept[0]["version"], kept[1]["version"]);

    auto restored = restore(kept[1]["version"]);
    ASSERT_EQ(restored.status, 200) << restored.text;
    // The time in the answer is when the version was first saved, not when it was restored.
    EXPECT_EQ(restored.body, json({{"success", true},
                                   {"savedAt", kept[1]["savedAt"]},
                                   {"bubbles", 100},
                                   {"diamonds", 1},
                                   {"rubies", 2}}));
    EXPECT_EQ(saved().dump(), first.dump()) << "the record exactly as it was stored";

    // Restoring works as a save does: the replaced record, 300, becomes the newest version and
    // nothing is taken off the list.
    auto after_restore = listed();
    ASSERT_EQ(after_restore.size(), 3u);
    EXPECT_EQ(after_restore[0]["bubbles"], 300) << "the save the restore replaced is kept";
    EXPECT_EQ(after_restore[1], kept[0]);
    EXPECT_EQ(after_restore[2], kept[1]) << "a restored version stays restorable";

    ASSERT_EQ(restore(after_restore[0]["version"]).status, 200);
    EXPECT_EQ(saved().dump(), third.dump()) << "the restore is undone";
    // The undo in turn kept the save it replaced, which was the restored 100.
    EXPECT_EQ(listed()[0]["bubbles"], 100);
}

TEST_F(SaveVersionsTest, RefusedRestoresChangeNothing) {
    for (const auto& record : {balances(100, 1, 2), balances(200, 3, 4)}) {
        ASSERT_EQ(store(record).status, 200);
    }
    // Two saves each give both players one version, enough to try one player's version number with
    // the other's session.
    for (const auto& record : {json{{"bubbleCount", "7"}}, json{{"bubbleCount", "8"}}}) {
        ASSERT_EQ(store(record, ROOK, rook).status, 200);
    }
    auto own = listed()[0]["version"].get<std::int64_t>();
    auto rooks = listed(ROOK, rook)[0]["version"].get<std::int64_t>();
    // Far above both numbers in use, so it belongs to nobody, and still a whole number, so it is
    // refused as unknown and not as malformed.
    auto unknown = std::max(own, rooks) + 1000;

    struct refused {
        std::string what;
        json body;
        std::string token;
        int status;
    };
    // The first two rows differ just in whose version it is: one that exists but is another
    // player's gives 403, one that does not exist 404. The sixth row names Rook's save with Rook's
    // own version, so the session alone is what forbids it.
    for (const auto& row : std::vector<refused>{
             {"another player's version", {{"userId", WREN}, {"version", rooks}}, wren, 403},
             {"an unknown version", {{"userId", WREN}, {"version", unknown}}, wren, 404},
             {"a version as text", {{"userId", WREN}, {"version", std::to_string(own)}}, wren, 400},
             {"a fraction", {{"userId", WREN}, {"version", 1.5}}, wren, 400},
             {"no version", {{"userId", WREN}}, wren, 400},
             {"another player's save", {{"userId", ROOK}, {"version", rooks}}, wren, 403},
             {"no session", {{"userId", WREN}, {"version", own}}, "", 401},
         }) {
        auto answer = post(*client, "/prod/save/restore", row.body, row.token);
        EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.text;
        EXPECT_EQ(answer.body["success"], false) << row.what;
        EXPECT_TRUE(answer.body["error"].is_string()) << row.what;
    }
    EXPECT_EQ(restore(rooks).body["error"], "FORBIDDEN");
    EXPECT_EQ(restore(unknown).body["error"], "VERSION_NOT_FOUND");
    // A missing or unknown token is 401, a valid token of another player 403, and a request that
    // names no player 400.
    EXPECT_EQ(versions(WREN, "").status, 401);
    EXPECT_EQ(versions(WREN, "not-a-token").status, 401);
    EXPECT_EQ(versions(WREN, rook).status, 403);
    EXPECT_EQ(get(*client, "/prod/save/versions", wren).status, 400);

    // What a damaged database might hand back: never made the save.
    execute_sql(service->data_dir(),
                "UPDATE save_versions SET game_state = '{\"bubbleCount\": \"12' WHERE id = " +
                    std::to_string(own));
    // The version's text now breaks off inside a string. The number is still Wren's own, so the
    // request passes the checks above and fails on the content.
    auto damaged = restore(own);
    EXPECT_EQ(damaged.status, 500);
    EXPECT_EQ(damaged.body["error"], "SAVE_DAMAGED");

    EXPECT_EQ(saved(), balances(200, 3, 4));
    EXPECT_EQ(saved(ROOK, rook), json({{"bubbleCount", "8"}}));
    // Still one version each: a refused restore must not keep the current save as a version
    // either. The damaged one stays listed.
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed(ROOK, rook).size(), 1u);
}

TEST_F(SaveVersionsTest, GiftsKeepTheSavesTheyReplace) {
    ASSERT_EQ(store(balances(5000, 40, 7)).status, 200);
    auto sent = post(
        *client, "/prod/gifts",
        {{"fromUserId", WREN}, {"toUserId", ROOK}, {"giftType", "diamonds"}, {"amount", 15}}, wren);
    ASSERT_EQ(sent.status, 200) << sent.text;
    // Takes the gift's timestamp from sent by reference, so after the second gift is sent the same
    // call accepts that one.
    auto accept = [&] {
        return post(*client, "/prod/gifts/accept",
                    {{"userId", ROOK}, {"timestamp", sent.body["timestamp"]}}, rook);
    };
    ASSERT_EQ(accept().status, 200);
    auto kept = listed();
    // Sending replaced Wren's save once, while accepting gave Rook a save where there was none.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["diamonds"], 40) << "the sender's save from before the gift";
    EXPECT_EQ(listed(ROOK, rook), json::array()) << "a first save made by a gift replaced nothing";

    sent = post(*client, "/prod/gifts",
                {{"fromUserId", WREN}, {"toUserId", ROOK}, {"giftType", "rubies"}, {"amount", 3}},
                wren);
    ASSERT_EQ(accept().status, 200);
    // Rook's save made by the first gift, 15 diamonds and no rubies, is what the second gift
    // replaced.
    auto rooks = listed(ROOK, rook);
    ASSERT_EQ(rooks.size(), 1u);
    EXPECT_EQ(rooks[0]["diamonds"], 15);
    EXPECT_EQ(rooks[0]["rubies"], 0);
    EXPECT_EQ(saved(ROOK, rook)["rubies"], "3");
    // One replaced save for each of the two gifts Wren sent.
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(SaveVersionsTest, OperatorsListAndRestoreAPlayersVersions) {
    for (const auto& record : {balances(100, 1, 2), balances(200, 3, 4)}) {
        ASSERT_EQ(store(record).status, 200);
    }
    auto version = listed()[0]["version"].get<std::int64_t>();
    std::string output;
    // The address is given with a space in front and with capitals; the output shows it trimmed
    // and in lower case, so the account must have been looked up that way.
    ASSERT_EQ(run_operator({"save-versions", "--email", " Wren@Example.com"}, &output), 0);
    EXPECT_NE(output.find("Earlier saves of wren@example.com"), std::string::npos) << output;
    EXPECT_NE(output.find(std::to_string(version) + "  "), std::string::npos) << output;
    EXPECT_NE(output.find(" UTC"), std::string::npos) << output;
    // A player without versions is a normal answer, with exit status 0, unlike an unknown player,
    // who gives 1 below.
    ASSERT_EQ(run_operator({"save-versions", "--email", ROOK}, &output), 0);
    EXPECT_NE(output.find("No earlier saves are kept for rook@example.com"), std::string::npos)
        << output;

    // Support restores for a player whom the game itself may not let restore.
    ASSERT_EQ(run_operator({"restrict", "--email", WREN, "--status", "blocked", "--message",
                            "Under review"}),
              0);
    EXPECT_EQ(versions(WREN, wren).body,
              json({{"success", false}, {"error", "ACCOUNT_BLOCKED"}, {"message", "Under review"}}))
        << "answered as a fetch of the save is";
    // The version is Wren's own and would otherwise be restorable, so the block is the reason for
    // the 403.
    auto refused = restore(version);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"], "ACCOUNT_BLOCKED");

    ASSERT_EQ(run_operator({"restore-save", "--email", WREN, "--version", std::to_string(version)},
                           &output),
              0);
    EXPECT_NE(output.find("100 bubbles, 1 diamonds, 2 rubies"), std::string::npos) << output;
    // The block is lifted first because the save is fetched as the player, who would still be
    // refused.
    ASSERT_EQ(run_operator({"unrestrict", "--email", WREN}), 0);
    EXPECT_EQ(saved(), balances(100, 1, 2));
    EXPECT_EQ(listed()[0]["bubbles"], 200);

    // Status 1 means the command was understood but the player or version was not found, which
    // includes a version of another player. Status 2 means an argument is missing or is no number.
    for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"restore-save", "--email", ROOK, "--version", std::to_string(version)}, 1},
             {{"restore-save", "--email", WREN, "--version", "999999"}, 1},
             {{"restore-save", "--email", "nobody@example.com", "--version", "1"}, 1},
             {{"save-versions", "--email", "nobody@example.com"}, 1},
             {{"restore-save", "--email", WREN, "--version", "latest"}, 2},
             {{"restore-save", "--email", WREN}, 2},
         }) {
        EXPECT_EQ(run_operator(args, &output), status) << args[0] << " " << args.back() << output;
    }
    EXPECT_EQ(saved(), balances(100, 1, 2));
}

TEST_F(SaveVersionsTest, ADatabaseFromBeforeVersionsKeepsItsSaves) {
    ASSERT_EQ(store(balances(100, 1, 2)).status, 200);
    // The tables are changed only after the service has stopped. Marking the schema as version 3
    // makes the next start apply the later steps again, on a database that already holds a save.
    ASSERT_EQ(service->stop(), 0);
    // The schema as the service left it before saves kept versions, and before they kept their
    // balances beside them (so the save's are read from its text).
    execute_sql(service->data_dir(),
                testing_postgres()
                    ? "DROP TABLE save_versions; ALTER TABLE saves DROP COLUMN bubbles, "
                      "DROP COLUMN diamonds, DROP COLUMN rubies; "
                      "DELETE FROM schema_migrations WHERE version >= 4"
                    : "DROP TABLE save_versions; ALTER TABLE saves DROP COLUMN bubbles; "
                      "ALTER TABLE saves DROP COLUMN diamonds; "
                      "ALTER TABLE saves DROP COLUMN rubies; PRAGMA user_version = 3");
    start_again();
    // Wren's token from before the restart still works, so sessions are read back from the data
    // directory too.
    EXPECT_EQ(saved(), balances(100, 1, 2));
    EXPECT_EQ(listed(), json::array());
    ASSERT_EQ(store(balances(200, 3, 4)).status, 200);
    auto kept = listed();
    ASSERT_EQ(kept.size(), 1u);
    // The replaced save was written without balances beside it, so this 100 had to come from the
    // record's text.
    EXPECT_EQ(kept[0]["bubbles"], 100);
}

}  // namespace
}  // namespace glimmerfen::testing
