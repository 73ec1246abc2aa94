/*
 * Checks listing and restoring backups, exporting and importing a save, and the copies kept on
 * this computer. Tests first build up a history with save_with at fixed times, then act and
 * compare the places that must agree: the live game_state, the record the stub service holds, and
 * the listed backups. The game's clock and the stub's save time are separate, so a test that
 * checks the time of a later save sets both. Replies set on the stub stay in force until they are
 * replaced, which makes the order of steps matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "online/cloud_format.h"
#include "online/cloud_save.h"
#include "online/local_backups.h"
#include "online/save_backups.h"
#include "rules/economy/bubble_rate.h"
#include "rules/state/game_state.h"
#include "rules/support/paths.h"
#include "rules/text/backup_texts.h"
#include "rules_fixture.h"
#include "versioned_service.h"

namespace glimmerfen {
namespace {

using test::read_file;
using test::write_file;

// Seconds, one hour apart, so the order of the saves is never in doubt.
constexpr double T1 = 1'700'000'000;
constexpr double T2 = T1 + 3600;
constexpr double T3 = T1 + 7200;

// The game without the time of its last save, which every save moves.
Json game_without_save_time() {
    Json game = game_state;
    game.erase("last_save");
    return game;
}

// The service is built on the base fixture's clock, so it is created after the base is set up and
// destroyed before the base is torn down.
class SaveBackupsTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        service = std::make_unique<test::VersionedService>(*clock);
    }
    void TearDown() override {
        service.reset();
        RulesTest::TearDown();
    }

    test::StubService& stub() { return service->stub; }
    // Counts requests of every kind, so an unchanged count shows that the service was not
    // contacted at all.
    std::size_t calls() { return stub().received().size(); }

    std::unique_ptr<test::VersionedService> service;
};

TEST_F(SaveBackupsTest, ARestoreReplacesTheLiveGameAndTheNextSaveStoresIt) {
    service->save_with(T1, {100, 1, 0});
    // Added after the first save, so the backup from T1 has no pets and restoring it must remove
    // this one.
    game_state["pets"]["Wave Spirit"] = {{"level", 2}};
    service->save_with(T2, {200, 2, 1});
    service->save_with(T3, {300, 3, 2});
    game_state["speech_output"] = "screen reader";  // chosen after every save
    add_bubbles(50);                                // played since the last save

    BackupListing listing = list_backups();
    EXPECT_TRUE(listing.from_service);
    EXPECT_EQ(listing.note,
              "Saves the game service keeps of your game, newest first. Restoring one keeps your "
              "game as it is now as a backup too.");
    // Three saves give two backups: the one from T3 is the current record, and only the records it
    // replaced are listed.
    ASSERT_EQ(listing.backups.size(), 2u);
    EXPECT_EQ(listing.backups[0].version, 2);
    EXPECT_EQ(listing.backups[0].saved_at, T2);
    EXPECT_EQ(listing.backups[0].balances, (SaveBalances{200, 2, 1}));
    // A copy, because listing is assigned again below and a reference into it would no longer be
    // valid.
    const Backup oldest = listing.backups[1];
    EXPECT_EQ(oldest.version, 1);
    EXPECT_EQ(restore_question(oldest), "Restore your save from " + backup_time_text(T1) +
                                            ": 100 bubbles, 1 diamonds, 0 rubies? Your game as it "
                                            "is now is kept as a backup.");

    // Moves both clocks, so the save made just before the restore can be recognised by its time in
    // the listing further down.
    clock->seconds = T3 + 60;
    stub().set_save_time(T3 + 60);
    BackupOutcome outcome = restore_backup(oldest);
    ASSERT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(outcome.spoken, "Restored your save from " + backup_time_text(T1) +
                                  ": 100 bubbles, 1 diamonds, 0 rubies.");
    auto restores = stub().received("POST", "/save/restore");
    ASSERT_EQ(restores.size(), 1u);
    // Compared as parsed JSON, so the order of the fields and the spacing do not matter.
    EXPECT_EQ(Json::parse(restores[0].body), Json::parse(R"({"userId": "ann@example.com",
                                                            "version": 1})"));
    EXPECT_EQ(restores[0].authorization, "Bearer stub-token");

    EXPECT_EQ(get_bubble_balance(), 100);
    EXPECT_EQ(game_state["diamonds"], 1);
    EXPECT_EQ(game_state["rubies"], 0);
    EXPECT_EQ(game_state["pets"], Json::object()) << "nothing of the later game lingers";
    EXPECT_EQ(game_state["speech_output"], "screen reader") << "the way the game speaks stays";

    listing = list_backups();
    ASSERT_FALSE(listing.backups.empty());
    EXPECT_EQ(listing.backups[0].saved_at, T3 + 60);
    // 300 from the last save and the 50 popped since: the restore saves the current game first,
    // and that record becomes the newest backup.
    EXPECT_EQ(listing.backups[0].balances, (SaveBalances{350, 3, 2}))
        << "the game as it was, unsaved bubbles included, is kept";

    // The first save after a restore must carry the restored 100, not merge in the 350 of the game
    // it replaced.
    auto_save();
    EXPECT_EQ(service->stored()["bubbleCount"], "100");
    EXPECT_EQ(service->stored()["diamonds"], 1);
    EXPECT_EQ(service->stored()["pets"], Json::object());
}

TEST_F(SaveBackupsTest, ARefusedRestoreLeavesTheGameAsItWas) {
    service->save_with(T1, {100, 1, 0});
    service->save_with(T2, {200, 2, 1});
    add_bubbles(5);
    // Gives the service a version that exists but belongs to someone else, to be told apart from
    // 99, which does not exist.
    stub().add_foreign_version(77);
    const Json before = game_without_save_time();

    struct Case {
        const char* what;
        std::int64_t version;
        std::function<void()> arrange;
        std::string failure;
    };
    // The rows run in order against one stub and their changes last, so the row that takes the
    // service offline has to be the final one. It fails at the save before the restore; the others
    // get as far as the restore request.
    const Case cases[] = {
        {"another player's", 77, [] {},
         "Nothing was restored: that backup belongs to another player."},
        {"one the service never kept", 99, [] {},
         "Nothing was restored: the game service no longer keeps that backup."},
        {"a refusal with a message", 1,
         [&] {
             stub().reply("POST", "/save/restore", 500,
                          R"({"success": false, "message": "The vault is closed."})");
         },
         "Nothing was restored: the game service refused it (status 500): The vault is closed."},
        {"a service gone", 1, [&] { stub().go_offline(); },
         "Nothing was restored: your game could not be saved first."},
    };
    for (const auto& each : cases) {
        each.arrange();
        Backup backup;
        backup.version = each.version;
        backup.saved_at = T1;
        BackupOutcome outcome = restore_backup(backup);
        EXPECT_FALSE(outcome.done) << each.what;
        EXPECT_EQ(outcome.failure, each.failure) << each.what;
        EXPECT_EQ(outcome.failure_title, "Restore Failed");
        // The time of the last save is left out because an attempt may save the game before it is
        // refused.
        EXPECT_EQ(game_without_save_time(), before) << each.what;
    }
    // A refused restore does not pause saving, so no pause is announced; the failure is reported
    // through the outcome alone.
    EXPECT_TRUE(speech->lines.empty());
}

// The service holds the restored save while the game still holds the old one: until the restored
// save is in, no save may store the old one over it.
TEST_F(SaveBackupsTest, ARestoredSaveThatCannotBeLoadedStopsSavingUntilItIs) {
    service->save_with(T1, {100, 1, 0});
    service->save_with(T2, {200, 2, 1});
    const Backup oldest = list_backups().backups.at(0);
    // Only loading fails. The restore request still succeeds, so the service and the game now hold
    // different saves.
    stub().reply("GET", "/save", 503, "down");

    BackupOutcome outcome = restore_backup(oldest);
    // Done even though the load failed, because the service has already restored the save; the
    // spoken text tells the player the rest.
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.spoken, "Your save from " + backup_time_text(T1) +
                                  " was restored in the game service, but the game could not "
                                  "load it yet.");
    EXPECT_EQ(speech->texts(), std::vector<std::string>{SAVING_PAUSED_TEXT});
    const auto saves = stub().received("POST", "/save").size();
    // The first pass comes too soon for a retry, the second retries and gets the 503 again. Each
    // pass ends by moving the clock, so the auto_save after the loop is due for another try.
    for (int retry = 0; retry < 2; ++retry) {
        add_bubbles(10);
        auto_save();
        clock->advance_ms(61'000);
    }
    EXPECT_EQ(stub().received("POST", "/save").size(), saves);
    EXPECT_EQ(service->stored()["bubbleCount"], "100");

    stub().reply("GET", "/save", 200,
                 R"({"success": true, "gameState": )" + stub().current_save() + "}");
    auto_save();
    // The old game stood at 200 and gained 20 in the loop. Those belong to the game that was
    // replaced, so they are not added to the restored 100.
    EXPECT_EQ(get_bubble_balance(), 100) << "the restored game, whole";
    // The same call that loads the record also stores it, hence exactly one more save.
    ASSERT_EQ(stub().received("POST", "/save").size(), saves + 1);
    EXPECT_EQ(service->stored()["bubbleCount"], "100");
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{SAVING_PAUSED_TEXT, SAVING_RESUMED_TEXT}));
}

TEST_F(SaveBackupsTest, ExportThenImportRoundTripsTheRecordExactly) {
    game_state["username"] = "ann";
    game_state["pets"]["Wave Spirit"] = {{"level", 4}};
    game_state["boost_multiplier"] = 2.5;
    // The fraction shows that the end time survives the trip unrounded. At the import, when the
    // clock reads T3, 600.25 seconds of the boost remain.
    game_state["boost_end_time"] = T3 + 600.25;  // still running at the import
    update_bubbles_per_second();
    service->save_with(T1, {1234, 56, 7});
    const auto file = work_dir() / "my save.json";

    // The path says where to write; the second argument is the name used in the spoken text.
    BackupOutcome exported = export_game(file, "my save.json");
    ASSERT_TRUE(exported.done) << exported.failure;
    EXPECT_EQ(exported.spoken, "Exported your game to my save.json.");
    const std::string text = read_file(file);
    EXPECT_EQ(Json::parse(text), service->stored()) << "the record as the cloud save sends it";

    // Makes the live game differ in both pets and balances, so the import has something to
    // replace.
    game_state["pets"]["Fairy"] = {{"level", 1}};
    service->save_with(T2, {9000, 60, 8});
    // Only reads the file and prepares the question. Nothing is replaced until import_game
    // receives the record.
    ImportCheck check = check_import(file, "my save.json");
    ASSERT_TRUE(check.record) << check.refusal;
    EXPECT_EQ(check.question,
              "Replace your game with the save in my save.json: 1,234 bubbles, 56 diamonds, 7 "
              "rubies? Your game as it is now is kept as a backup.");
    clock->seconds = T3;
    stub().set_save_time(T3);
    BackupOutcome imported = import_game(*check.record, "my save.json");
    ASSERT_TRUE(imported.done) << imported.failure;
    EXPECT_EQ(imported.spoken,
              "Imported your save from my save.json: 1,234 bubbles, 56 "
              "diamonds, 7 rubies.");

    // Compares with the text read before the game changed, so anything the import added or dropped
    // would show.
    EXPECT_EQ(service->stored(), Json::parse(text)) << "stored as it was exported";
    EXPECT_EQ(get_bubble_balance(), 1234);
    EXPECT_FALSE(game_state["pets"].contains("Fairy"));
    const auto again = work_dir() / "again.json";
    ASSERT_TRUE(export_game(again, "again.json").done);
    EXPECT_EQ(read_file(again), text) << "byte for byte";
    // The game with 9000 bubbles was the current record until the import, and is now the newest
    // backup.
    EXPECT_EQ(list_backups().backups.at(0).balances, (SaveBalances{9000, 60, 8}))
        << "the game it replaced is kept";
}

// Files to import come from anywhere: each is refused with what is wrong with it, and neither the
// game nor the service hears of it.
TEST_F(SaveBackupsTest, ARefusedFileIsNamedExactlyAndChangesNothing) {
    service->save_with(T1, {10, 0, 0});
    // A record that passes all the checks, so each row built from it fails for its one change.
    // Amounts may be digits in text or plain numbers, and both forms appear here.
    const Json good = Json::parse(
        R"({"bubbleCount": "10", "diamonds": 0, "rubies": "0", "upgrades": {}, "username": "ann"})");
    // The value is parsed as JSON, so -5 gives a number while "-2" in quotes gives text. Each call
    // changes a fresh copy of the good record.
    auto with = [&](const char* field, const char* value) {
        Json record = good;
        record[field] = Json::parse(value);
        return record.dump();
    };
    auto without = [&](const char* field) {
        Json record = good;
        record.erase(field);
        return record.dump();
    };
    const std::string whole = "{\n  \"bubbleCount\": \"10\",\n  \"diamonds\": 0\n}\n";
    // The refusal leaves out the closing "Nothing was changed.", which the loop adds to every row.
    struct Case {
        std::string content;
        std::string refusal;
    };
    // The second comma in a row is reported at column 22, and the byte 0xff at column 15, just
    // after the opening quote. The file of spaces is one byte over the limit and is refused for
    // its size, not as bad JSON. 1e3 is refused although it equals 1000, because it is read as a
    // floating-point number. 18446744073709551615 fits 64 bits only without a sign. A long value
    // is quoted up to 40 characters, here the quote mark and 39 letters, then an ellipsis.
    const Case cases[] = {
        {"", "The file is empty."},
        {whole.substr(0, 30),
         "The file is not valid JSON: it ends before the saved game does, at line 3, column 6."},
        {R"({"bubbleCount": "12",, "diamonds": 3})",
         "The file is not valid JSON: it goes wrong at line 1, column 22."},
        {"GLIMMERFEN SAVE\n", "The file is not valid JSON: it goes wrong at line 1, column 1."},
        {"{\"username\": \"\xff\"}",
         "The file is not valid JSON: it goes wrong at line 1, column 15."},
        {"[1, 2]", "The file holds a list, not a saved game: a saved game is a JSON object."},
        {std::string(SAVE_FILE_LIMIT + 1, ' '),
         "The file is larger than 1 MiB, far larger than any saved game."},
        {std::string(100'000, '['),
         "The file nests lists or objects more than 32 deep; a saved game nests a few."},
        {R"({"bubbleCount": 1e400, "diamonds": 0, "rubies": "0", "upgrades": {}, "username": ""})",
         "The file holds a number too large for any saved game."},
        {without("bubbleCount"),
         "The file has no \"bubbleCount\" field, the saved game's bubbles."},
        {with("diamonds", "-5"),
         "\"diamonds\" must be a whole number of 0 or more, as digits; the file has -5."},
        {with("bubbleCount", R"("12.5")"),
         "\"bubbleCount\" must be a whole number of 0 or more, as digits; the file has \"12.5\"."},
        {with("bubbleCount", "1e3"),
         "\"bubbleCount\" must be a whole number of 0 or more, as digits; the file has 1000.0."},
        {with("rubies", R"("99999999999999999999")"),
         "\"rubies\" must be a whole number of 0 or more, as digits; the file has "
         "\"99999999999999999999\"."},
        {with("diamonds", "18446744073709551615"),
         "\"diamonds\" must be a whole number of 0 or more, as digits; the file has "
         "18446744073709551615."},
        {without("upgrades"), "The file has no \"upgrades\" field, the saved game's upgrades."},
        {with("upgrades", "[]"), "\"upgrades\" must be an object; the file has a list."},
        {with("pets", R"("many")"), "\"pets\" must be an object; the file has text."},
        {with("boostMultiplier", R"("-2")"),
         "\"boostMultiplier\" must be a number of 0 or more; the file has \"-2\"."},
        {without("username"), "The file has no \"username\" field, the saved game's player name."},
        {with("username", ("\"" + std::string(10'000, 'x') + "\"").c_str()),
         "\"username\" must be text of at most 64 characters; the file has \"" +
             std::string(39, 'x') + "…."},
        {with("username", "5"),
         "\"username\" must be text of at most 64 characters; the file has 5."},
    };
    const Json before = game_without_save_time();
    // Taken after the setup save, so only requests made by the checks below could change the
    // count.
    const auto calls_before = calls();
    const auto file = work_dir() / "import.json";
    for (const auto& each : cases) {
        write_file(file, each.content);
        ImportCheck check = check_import(file, "import.json");
        EXPECT_FALSE(check.record) << each.refusal;
        EXPECT_EQ(check.refusal, each.refusal + " Nothing was changed.");
    }
    EXPECT_EQ(calls(), calls_before);
    EXPECT_EQ(game_without_save_time(), before);
}

TEST_F(SaveBackupsTest, APlayerWhoseServiceCannotBeReachedRestoresACopyKeptOnThisComputer) {
    service->save_with(T1, {100, 1, 0});
    service->save_with(T2, {200, 2, 1});
    // The service still answers but has no listing, which gets a different note from a service
    // that cannot be reached.
    stub().reply("GET", "/save/versions", 404, R"({"error": "NOT_FOUND"})");
    EXPECT_EQ(list_backups().note,
              "The game service did not list your backups, so these are the copies of your game "
              "kept on this computer, newest first.");

    // A new run, with the service down: nothing is saved, so the defaults stay off the service.
    stub().go_offline();
    speech->lines.clear();
    // The record cannot be loaded, so the new run holds only defaults, and the player is told that
    // saving is off.
    EXPECT_FALSE(service->start_new_run());
    EXPECT_EQ(speech->texts(), std::vector<std::string>{NOT_SAVING_TEXT});

    BackupListing listing = list_backups();
    EXPECT_FALSE(listing.from_service);
    EXPECT_EQ(listing.note,
              "The game service cannot be reached, so these are the copies of your game kept on "
              "this computer, newest first.");
    // Both saves are here, the latest included. The service would list just the one from T1, since
    // the other is its current record.
    ASSERT_EQ(listing.backups.size(), 2u);
    EXPECT_EQ(listing.backups[0].saved_at, T2);
    EXPECT_EQ(listing.backups[0].balances, (SaveBalances{200, 2, 1}));
    const Backup oldest = listing.backups[1];
    // A copy on this computer has no version number, and the question and outcome are worded
    // accordingly.
    EXPECT_FALSE(oldest.version);
    EXPECT_EQ(restore_question(oldest), "Restore your save from " + backup_time_text(T1) +
                                            ", kept on this computer: 100 bubbles, 1 diamonds, 0 "
                                            "rubies? Your game as it is now is kept as a copy on "
                                            "this computer.");

    clock->seconds = T3;
    BackupOutcome outcome = restore_backup(oldest);
    ASSERT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(outcome.spoken, "Restored your save from " + backup_time_text(T1) +
                                  ", kept on this computer: 100 bubbles, 1 diamonds, 0 rubies. It "
                                  "is stored in the game service as soon as the service answers.");
    EXPECT_EQ(get_bubble_balance(), 100);
    // The copies from T1 and T2, plus one of the game that was live when the restore began.
    EXPECT_EQ(local_copies().size(), 3u) << "the game it replaced is kept first";

    stub().come_back();
    // The restore lifted the stop on saving, so the first save that reaches the service stores the
    // restored game, not the defaults.
    auto_save();
    EXPECT_EQ(service->stored()["bubbleCount"], "100");
    EXPECT_EQ(service->stored()["diamonds"], 1);
}

TEST_F(SaveBackupsTest, EachSaveTheServiceAcknowledgesIsKeptOnThisComputer) {
    // A copy that cannot be written never costs the player their save.
    write_file(backups_dir(), "in the way");
    service->save_with(T1, {100, 0, 0});
    EXPECT_EQ(service->stored()["bubbleCount"], "100");
    // Clears the path so that the next save can create the folder.
    std::filesystem::remove(backups_dir());

    service->save_with(T2, {200, 0, 0});
    auto copies = local_copies();
    // Only the save from T2: the first one reached the service but left no copy, and none is made
    // up for it later.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].saved_at, T2);
    EXPECT_EQ(Json::parse(read_file(copies[0].file)), service->stored());

    stub().reply("POST", "/save", 500, "{}");
    // A new time, so a copy made by mistake would not be hidden behind the one from T2.
    clock->seconds = T3;
    EXPECT_FALSE(save_game_state_to_cloud());
    EXPECT_EQ(local_copies().size(), 1u) << "a save the service refused is no backup";
}

}  // namespace
}  // namespace glimmerfen
