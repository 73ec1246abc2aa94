/*
 * Checks cloud saving from login through load to store, including the migration of a legacy save
 * file and what the player hears when saving stops. Some tests run against the real service,
 * others against a stub with scripted replies for answers the service would not readily give. The
 * load and save functions work on the shared game_state and report through return values,
 * debug.log and speech, while CloudSave itself throws CloudSaveError. The order of calls matters:
 * a failed load holds back later saves until a load succeeds, so tests load before they expect
 * anything to be stored.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"
#include "online/cloud_save.h"
#include "rules/legacy_save.h"
#include "rules/state/game_state.h"
#include "rules/support/paths.h"
#include "service_fixture.h"
#include "stub_service.h"

namespace glimmerfen {
namespace {

using test::read_file;
using test::write_file;

// Reparsing as plain nlohmann::json sorts the keys, so that a value fetched from the service can
// be compared with the one sent whatever order its keys return in.
nlohmann::json unordered(const Json& value) {
    return nlohmann::json::parse(value.dump());
}

// Compares whole lines, so a match also proves that nothing stands before or after the wanted
// text.
bool contains_line(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Tests begin with nobody logged in. A test then picks its counterpart through log_in_new_player
// for the real service or log_in_at_stub for scripted replies.
class CloudSaveTest : public test::OnlineTest {
  protected:
    CloudSave& cloud() { return online().cloud; }
    // The dereference needs a logged-in player, so this may be called only after a login has
    // succeeded.
    std::string user() { return *online().auth.get_user_email(); }

    // What the service holds for the logged-in player, fetched around the game.
    Json stored_record() {
        // Calling make_request directly leaves game_state alone, so the stored record can be
        // inspected between a failed load and the next one.
        Json reply = cloud().make_request("/save?userId=" + user());
        return reply.value("gameState", Json());
    }

    // Turns a CloudSaveError into its message so that a test can compare text. Any other exception
    // type passes through and fails the test.
    std::string failure_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const CloudSaveError& failure) {
            return failure.what();
        }
        // A call that does not throw yields this text, which then shows up as a readable mismatch.
        return "(no failure)";
    }

    // Logs in against the stub, which then answers the save routes as scripted.
    void log_in_at_stub(test::StubService& stub) {
        // The address must change before the login, or the login request would go to the previous
        // service instead of the stub.
        use_service_at(stub.url());
        stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "stub-token"})");
        // A failed assertion here returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(online().auth.login("ann@example.com", "pw"));
    }
};

TEST_F(CloudSaveTest, ASaveIsStoredAndFetchedBackIntact) {
    log_in_new_player();
    // Finding no save counts as a successful load, and that is what allows the save further down
    // to go out.
    ASSERT_TRUE(load_game_state_from_cloud()) << "a new player has no save yet";
    game_state = Json::parse(R"({
        "bubbles": 123456, "bubble_count": 123456, "rubies": 7, "diamonds": 250,
        "boost_multiplier": 2.0, "boost_end_time": 1700000100.5, "username": "ann",
        "upgrades": {"Auto Popper": {"cost": 66, "count": 3}, "Bubble Blaster": {"cost": 200}},
        "pets": {"Fairy": {"level": 3, "hunger": 20.5, "skills": ["glow", "dust"]}},
        "library": {"in_library": false, "books": {"red": 2}},
        "palace": {"in_palace": false}})");
    ASSERT_TRUE(save_game_state_to_cloud());
    Json saved = game_state;

    // Emptying the live state first proves that the values compared below came from the service
    // and were not simply left in memory.
    game_state = Json::object();
    ASSERT_TRUE(load_game_state_from_cloud());
    for (const char* key : {"bubbles", "bubble_count", "rubies", "diamonds", "boost_multiplier",
                            "boost_end_time", "username", "upgrades", "pets", "library"}) {
        EXPECT_EQ(unordered(game_state[key]), unordered(saved[key])) << key;
    }
    EXPECT_EQ(get_bubble_balance(), 123456);
    EXPECT_FALSE(stored_record().contains("palace")) << "the palace starts afresh every run";
}

TEST_F(CloudSaveTest, TheTraceNamesEveryCallButNeverTheToken) {
    log_in_new_player();
    load_game_state_from_cloud();
    save_game_state_to_cloud();
    auto lines = file_lines("cloud_save_debug.log");
    std::string url = service->url() + "/prod/save";
    // The address is escaped in the query, with %40 for the at sign, while the user id line and
    // the request body below carry it unescaped.
    EXPECT_TRUE(contains_line(lines, "API REQUEST: GET " + url + "?userId=ann%40example.com"));
    EXPECT_TRUE(contains_line(lines, "=== SAVE ATTEMPT ==="));
    EXPECT_TRUE(contains_line(lines, "Got user_id: ann@example.com"));
    EXPECT_TRUE(contains_line(lines, "API REQUEST: POST " + url));
    // The request body is logged indented over several lines, so the first line ends at the
    // opening brace and the fields follow with two spaces before them.
    EXPECT_TRUE(contains_line(lines, "REQUEST DATA: {"));
    EXPECT_TRUE(contains_line(lines, "  \"userId\": \"ann@example.com\","));
    EXPECT_TRUE(contains_line(lines, "RESPONSE: Status 200"));
    // The dots are appended even when the body is short enough to be logged whole.
    EXPECT_TRUE(contains_line(lines, R"(RESPONSE BODY: {"success":true}...)"));
    EXPECT_TRUE(contains_line(lines, "Save successful"));
    EXPECT_TRUE(contains_line(lines, "Save result: True"));
    // The whole file is searched and not single lines, because the token or password could turn up
    // within any entry.
    std::string whole = read_file(work_dir() / "cloud_save_debug.log");
    EXPECT_EQ(whole.find(online().auth.bearer_token()), std::string::npos);
    EXPECT_EQ(whole.find(test::ANN.password), std::string::npos);
}

TEST_F(CloudSaveTest, FailedCallsRaiseTheirMessages) {
    test::StubService stub;
    log_in_at_stub(stub);
    // An HTTP error status raises the same "Network error" kind of message as a connection that
    // cannot be made, with the status and address in place of the cause.
    stub.reply("GET", "/save", 500, "boom");
    EXPECT_EQ(failure_of([&] { cloud().make_request("/save"); }),
              "Network error: 500 Server Error for url: " + stub.url() + "/prod/save");
    stub.reply("GET", "/save", 200, "this is not JSON");
    // rfind with position 0 tests for a prefix. The parser's own wording follows it and is
    // deliberately not compared.
    EXPECT_EQ(
        failure_of([&] { cloud().make_request("/save"); }).rfind("Invalid JSON response: ", 0), 0u);
    // An unknown method is refused by its name, with no reply scripted for it at the stub.
    EXPECT_EQ(failure_of([&] { cloud().make_request("/save", "PUT"); }), "Unsupported method: PUT");
    auto lines = file_lines("cloud_save_debug.log");
    EXPECT_TRUE(contains_line(lines, "RESPONSE BODY: boom..."));
    EXPECT_TRUE(contains_line(
        lines, "NETWORK ERROR: 500 Server Error for url: " + stub.url() + "/prod/save"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](auto& line) { return line.rfind("JSON ERROR: ", 0) == 0; }));
    EXPECT_EQ(stub.received("GET", "/save").back().authorization, "Bearer stub-token");

    // Nothing is expected to listen on port 1, so the connection itself fails. The text after the
    // prefix depends on the platform and is left open.
    use_service_at("http://127.0.0.1:1");
    EXPECT_EQ(failure_of([&] { cloud().make_request("/save"); }).rfind("Network error: ", 0), 0u);
}

TEST_F(CloudSaveTest, TheLoggedBodyIsCutAfterFiveHundredCharacters) {
    test::StubService stub;
    log_in_at_stub(stub);
    // The JSON text before the message value is 31 characters long, so a body with 600 more is
    // well over the limit. The cut at 500 leaves 469 of the x characters in the log.
    std::string long_text(600, 'x');
    stub.reply("GET", "/save", 200, R"({"success": false, "message": ")" + long_text + "\"}");
    // A reply with success false but status 200 does not throw here. Judging that field is left to
    // the callers of make_request.
    cloud().make_request("/save");
    std::string expected =
        "RESPONSE BODY: " + (R"({"success": false, "message": ")" + long_text).substr(0, 500) +
        "...";
    EXPECT_TRUE(contains_line(file_lines("cloud_save_debug.log"), expected));
}

TEST_F(CloudSaveTest, NobodyLoggedInLoadsTheDefaultsAndSavesNothing) {
    EXPECT_EQ(failure_of([&] { cloud().get_user_id(); }),
              "User not authenticated. Please login first.");
    // A value no default would be expected to hold, so that the check after the load can tell a
    // kept key from a reset one.
    game_state["diamonds"] = 5;
    // A failed load still returns a playable state: it reports false, fills in the missing keys
    // and leaves existing ones as they are.
    EXPECT_FALSE(load_game_state_from_cloud());
    EXPECT_EQ(game_state["diamonds"], 5) << "a failed load never resets a live key";
    EXPECT_TRUE(game_state.contains("upgrades")) << "defaults fill what is missing";
    EXPECT_FALSE(save_game_state_to_cloud());
    // Both functions catch the CloudSaveError and write its message to debug.log, so a caller sees
    // just the false result.
    auto log = read_file(work_dir() / "debug.log");
    EXPECT_NE(log.find("Error loading from cloud: User not authenticated. Please login first."),
              std::string::npos);
    EXPECT_NE(log.find("Error saving to cloud: User not authenticated. Please login first."),
              std::string::npos);
}

TEST_F(CloudSaveTest, AFetchedRecordWithoutABalanceLeavesTheLiveBalance) {
    log_in_new_player();
    // Posting the record directly skips the conversion, which would have added a bubbleCount of
    // "0" and spoiled the case.
    cloud().make_request("/save", "POST", {{"userId", user()}, {"gameState", {{"diamonds", 9}}}});
    set_bubble_balance(42);
    ASSERT_TRUE(load_game_state_from_cloud());
    // Both balance keys must survive together, since the game keeps the balance under two names.
    EXPECT_EQ(game_state["bubbles"], 42);
    EXPECT_EQ(game_state["bubble_count"], 42);
    EXPECT_EQ(game_state["diamonds"], 9);
}

TEST_F(CloudSaveTest, AFetchedRecordOfTheWrongShapeIsReplacedNotPlayedOn) {
    log_in_new_player();
    // The record is posted directly so that the wrong types reach the service unconverted. The
    // valid diamonds value is there to show that one bad field does not cost the player the good
    // ones.
    cloud().make_request("/save", "POST",
                         {{"userId", user()},
                          {"gameState",
                           {{"diamonds", 9},
                            {"pets", Json::array({"Fairy"})},
                            {"weapons", 3},
                            {"upgrades", "many"},
                            {"dungeon", true},
                            {"palace", Json::array()},
                            {"library", 1}}}});
    ASSERT_TRUE(load_game_state_from_cloud());
    for (const char* key : {"pets", "weapons", "upgrades", "dungeon", "palace"}) {
        EXPECT_TRUE(game_state[key].is_object()) << key << ": " << game_state[key].dump();
    }
    // The library may be missing altogether; what must not happen is that the number 1 stays in
    // place of an object.
    EXPECT_FALSE(game_state.contains("library") && !game_state["library"].is_object());
    // The text "many" is replaced by the full default set and not by an empty object, which would
    // leave the shop with nothing to sell.
    EXPECT_EQ(game_state["upgrades"].size(), 9u) << "the shop offers its upgrades again";
    EXPECT_EQ(game_state["diamonds"], 9);
}

TEST_F(CloudSaveTest, ARestrictedAccountEndsTheLoadWithAnAccountError) {
    log_in_new_player();
    ASSERT_EQ(service->run_command({"restrict", "--email", "ann@example.com", "--status", "banned",
                                    "--message", "Cheating detected"}),
              0);
    // The inner call throws the account error, while load_game_state_from_cloud below turns the
    // same refusal into false, a log entry and a spoken notice.
    EXPECT_EQ(failure_of([&] { cloud().load_cloud_game_state(user()); }),
              "Account error: Cheating detected");
    EXPECT_FALSE(load_game_state_from_cloud());
    EXPECT_NE(read_file(work_dir() / "debug.log")
                  .find("Error loading from cloud: Account error: Cheating detected"),
              std::string::npos);
    // Two fetches have been refused by now, yet the list holds exactly one spoken line.
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{
                  {"Cheating detected. This session is not being saved.", "narrator"}}))
        << "the player hears the service's message";
}

TEST_F(CloudSaveTest, ABlockWithoutAMessageSaysAccountRestricted) {
    test::StubService stub;
    log_in_at_stub(stub);
    // Without a message in the reply, the error falls back to "Account restricted" and the spoken
    // notice falls back to RESTRICTED_ACCOUNT_TEXT.
    stub.reply("GET", "/save", 200, R"({"success": false, "error": "ACCOUNT_BLOCKED"})");
    EXPECT_EQ(failure_of([&] { cloud().load_cloud_game_state("ann@example.com"); }),
              "Account error: Account restricted");
    EXPECT_FALSE(load_game_state_from_cloud());
    EXPECT_EQ(speech->lines,
              (std::vector<test::SpokenLine>{{RESTRICTED_ACCOUNT_TEXT, "narrator"}}));
}

TEST(RestrictedAccountNotice, TheServiceMessageIsSpokenAsASentence) {
    // An empty message, or one of nothing but white space, gives the fixed text. Otherwise
    // trailing white space is trimmed and a full stop is added if there is none, so the second
    // sentence follows correctly.
    const std::pair<const char*, const char*> cases[] = {
        {"", RESTRICTED_ACCOUNT_TEXT},
        {" \n", RESTRICTED_ACCOUNT_TEXT},
        {"Cheating detected", "Cheating detected. This session is not being saved."},
        {"Cheating detected \n", "Cheating detected. This session is not being saved."},
        {"Your account is under review; write to support@example.org.",
         "Your account is under review; write to support@example.org. This session is not "
         "being saved."},
    };
    for (const auto& [message, notice] : cases) {
        EXPECT_EQ(restricted_account_notice(message), notice) << message;
    }
}

// The player's saved game must never be replaced by the defaults the game falls back on.
TEST_F(CloudSaveTest, AfterAFailedFetchNothingIsStoredAndThePlayerIsToldOnce) {
    log_in_new_player();
    // The record with 500 diamonds is the game that must survive. It is posted directly, before
    // the account is restricted.
    cloud().make_request("/save", "POST", {{"userId", user()}, {"gameState", {{"diamonds", 500}}}});
    ASSERT_EQ(service->run_command({"restrict", "--email", user(), "--status", "blocked"}), 0);
    EXPECT_FALSE(load_game_state_from_cloud());
    EXPECT_EQ(speech->texts(), std::vector<std::string>{RESTRICTED_ACCOUNT_TEXT});
    // The restriction is lifted before the saves are tried, so the service would accept them. What
    // protects the stored 500 is thus the game's own hold after the failed load, not a refusal.
    ASSERT_EQ(service->run_command({"unrestrict", "--email", user()}), 0);

    set_bubble_balance(3);
    auto_save();
    auto_save();
    EXPECT_FALSE(save_game_state_to_cloud());
    EXPECT_EQ(stored_record()["diamonds"], 500) << "the stored game is untouched";
    EXPECT_EQ(speech->texts(), std::vector<std::string>{RESTRICTED_ACCOUNT_TEXT})
        << "said only once";

    // A successful load lifts the hold, so the change to 501 below is stored again.
    ASSERT_TRUE(load_game_state_from_cloud()) << "the next fetch tries again";
    EXPECT_EQ(game_state["diamonds"], 500);
    game_state["diamonds"] = 501;
    EXPECT_TRUE(save_game_state_to_cloud());
    EXPECT_EQ(stored_record()["diamonds"], 501);
}

TEST_F(CloudSaveTest, ASessionTheServiceNoLongerKnowsIsForgotten) {
    log_in_new_player();
    auto& auth = online().auth;
    // The token is read before the logout, which ends the session on the service and clears it
    // here.
    std::string ended_token = auth.bearer_token();
    auth.logout();
    auth.current_user = test::ANN.email;
    auth.access_token = ended_token;
    // Writing the session file puts the game in the position of a start with a remembered but
    // ended session. Without it the check that the file is gone would prove nothing.
    auth.save_session();

    EXPECT_FALSE(load_game_state_from_cloud());
    EXPECT_FALSE(std::filesystem::exists(session_file_path())) << "the next start asks to log in";
    EXPECT_FALSE(auth.is_authenticated());
    EXPECT_EQ(speech->texts(), std::vector<std::string>{NOT_SAVING_TEXT});
}

TEST_F(CloudSaveTest, AnUnreachableServiceAtLoadKeepsEverySaveAndScoreBack) {
    test::StubService stub;
    log_in_at_stub(stub);
    stub.reply("GET", "/save", 500, "down");
    // Both POST routes would succeed, so the empty lists at the end show that the game sent
    // nothing, rather than that its requests failed.
    stub.reply("POST", "/save", 200, R"({"success": true})");
    stub.reply("POST", "/leaderboard", 200, R"({"success": true})");
    EXPECT_FALSE(load_game_state_from_cloud());
    set_bubble_balance(1000);
    auto_save();
    EXPECT_TRUE(stub.received("POST", "/save").empty());
    EXPECT_TRUE(stub.received("POST", "/leaderboard").empty());
}

TEST_F(CloudSaveTest, ANewPlayerWithNoSaveIsSavedFromTheStart) {
    log_in_new_player();
    ASSERT_TRUE(load_game_state_from_cloud());
    EXPECT_TRUE(speech->lines.empty());
    game_state["diamonds"] = 12;
    // The load found no save but did succeed, so the automatic save is free to create the first
    // record.
    auto_save();
    EXPECT_EQ(stored_record()["diamonds"], 12);
    auto log = read_file(work_dir() / "debug.log");
    EXPECT_NE(log.find("No cloud save found, initialized default state"), std::string::npos);
    EXPECT_NE(log.find("Game state saved to cloud for user: ann@example.com"), std::string::npos);
}

TEST_F(CloudSaveTest, ALegacySaveIsUploadedOnceAndKeptAsABackup) {
    log_in_new_player();
    // The guards value 2 is not an object, so the conversion for the cloud drops the palace. Its
    // absence from the loaded state shows that the result was fetched and not taken from the file.
    write_file(legacy_save_path(), R"({"bubbles": 777, "bubble_count": 777, "diamonds": 3,
                                       "palace": {"guards": 2}})");
    // The migration reports its progress on standard output, so that output is captured around the
    // load.
    testing::internal::CaptureStdout();
    Json loaded = cloud().load_cloud_game_state(user());
    std::string printed = testing::internal::GetCapturedStdout();

    auto backup = legacy_save_path();
    backup += ".backup";
    EXPECT_FALSE(std::filesystem::exists(legacy_save_path()));
    EXPECT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(loaded["bubbles"], 777);
    EXPECT_FALSE(loaded.contains("palace")) << "what comes back is the cloud's record";
    // The balance is stored as the text "777" yet came back above as the number 777, so it passed
    // through both conversions.
    EXPECT_EQ(stored_record()["bubbleCount"], "777");
    for (const std::string& line :
         std::vector<std::string>{"🔍 CLOUD SAVE: Checking for local save migration...",
                                  "📁 FOUND LOCAL SAVE: " + legacy_save_path().string(),
                                  "🔄 MIGRATION: Found local save file - migrating to cloud...",
                                  "📊 MIGRATION: Local save has 777 bubbles, 3 diamonds",
                                  "☁️  MIGRATION: Uploading to cloud for user: ann@example.com",
                                  "✅ MIGRATION SUCCESS! Local save backed up as " + backup.string(),
                                  "🎉 Your progress is now saved to the cloud!",
                                  "✅ Migration completed, loading from cloud...",
                                  "📡 Loading game state from cloud for user: ann@example.com",
                                  "✅ Loaded from cloud: 777 bubbles"}) {
        // The appended line break pins the end of each message. The search starts from the
        // beginning each time, so the order of the messages is not checked.
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << line;
    }

    // The file was renamed by the first load, so a second load finds nothing to migrate and goes
    // straight to the cloud.
    testing::internal::CaptureStdout();
    cloud().load_cloud_game_state(user());
    printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ℹ️  No local save found, checking cloud..."), std::string::npos);
}

TEST_F(CloudSaveTest, ARefusedUploadPlaysOnTheLegacySaveAsItIs) {
    test::StubService stub;
    log_in_at_stub(stub);
    // The upload is refused in the body while the HTTP status is 200, so make_request does not
    // throw and the migration has to look at the success field itself.
    stub.reply("POST", "/save", 200, R"({"success": false})");
    const char* legacy = R"({"bubbles": 777, "palace": {"guards": 2}})";
    write_file(legacy_save_path(), legacy);
    testing::internal::CaptureStdout();
    Json loaded = cloud().load_cloud_game_state("ann@example.com");
    std::string printed = testing::internal::GetCapturedStdout();
    // The palace with guards 2 is still there, which a pass through the cloud format would have
    // removed.
    EXPECT_EQ(unordered(loaded), nlohmann::json::parse(legacy)) << "unconverted";
    // Keeping the file unrenamed means that a refused upload does not use up the player's one
    // local copy.
    EXPECT_EQ(read_file(legacy_save_path()), legacy) << "the file stays";
    EXPECT_NE(printed.find(R"(❌ MIGRATION FAILED: {"success":false})"), std::string::npos);
    EXPECT_NE(printed.find("📊 Loaded local fallback: 777 bubbles"), std::string::npos);
    // After falling back to the local save the load does not ask the cloud for a record as well.
    EXPECT_TRUE(stub.received("GET", "/save").empty());
}

// Whether start-up's legacy load meets the damaged file first or the file turns up later, it is
// set aside and the player's cloud save is fetched and kept saving.
TEST_F(CloudSaveTest, AnUnreadableLegacySaveNeverKeepsThePlayerFromTheCloudSave) {
    log_in_new_player();
    cloud().make_request("/save", "POST", {{"userId", user()}, {"gameState", {{"diamonds", 500}}}});
    // Either of two loads may meet the broken file first, and both routes must end with the cloud
    // record in play.
    for (bool read_at_start : {true, false}) {
        SCOPED_TRACE(read_at_start ? "read at start" : "found by the cloud load");
        write_file(legacy_save_path(), "{broken");
        game_state = Json::object();
        testing::internal::CaptureStdout();
        if (read_at_start) {
            // The legacy load returns false and moves the file aside, so the cloud load that
            // follows finds no file. That is why the migration error is expected in the other
            // round alone.
            EXPECT_EQ(load_game_state(), false);
        }
        EXPECT_TRUE(load_game_state_from_cloud());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("❌ MIGRATION ERROR: ") != std::string::npos, !read_at_start);
        EXPECT_FALSE(std::filesystem::exists(legacy_save_path()));
        EXPECT_EQ(game_state["diamonds"], 500);
        game_state["diamonds"] = 501;
        EXPECT_TRUE(save_game_state_to_cloud());
        EXPECT_EQ(stored_record()["diamonds"], 501);
        // Puts the stored record back to 500, so the second round starts from the same position as
        // the first.
        cloud().make_request("/save", "POST",
                             {{"userId", user()}, {"gameState", {{"diamonds", 500}}}});
    }
    // The first round leaves ".unreadable" and the second ".unreadable.1", so a later damaged file
    // does not overwrite an earlier one.
    auto aside = legacy_save_path();
    aside += ".unreadable";
    EXPECT_EQ(read_file(aside), "{broken");
    aside += ".1";
    EXPECT_EQ(read_file(aside), "{broken");
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_NE(read_file(work_dir() / "debug.log").find("Moved the unreadable legacy save to "),
              std::string::npos);
}

TEST_F(CloudSaveTest, PlayingOnALegacySaveStoresNothingUntilTheCloudHasIt) {
    test::StubService stub;
    log_in_at_stub(stub);
    stub.reply("POST", "/save", 500, "down");
    write_file(legacy_save_path(), R"({"bubbles": 5})");
    testing::internal::CaptureStdout();
    // The load reports success because the player can go on with the local save, even though the
    // upload failed.
    EXPECT_TRUE(load_game_state_from_cloud());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_bubble_balance(), 5);
    // The failed migration has already sent its own upload, so the count is taken here and
    // compared after the automatic save instead of expecting zero.
    auto uploads = stub.received("POST", "/save").size();
    auto_save();
    EXPECT_EQ(stub.received("POST", "/save").size(), uploads);
    EXPECT_EQ(speech->texts(), std::vector<std::string>{NOT_SAVING_TEXT});
}

}  // namespace
}  // namespace glimmerfen
