/*
 * Checks how the game record is filled with defaults, read, loaded from a legacy save file, and
 * turned into a bubble rate, with the log lines these steps write. Loading replaces stored keys,
 * drops unknown pets, repairs records of the wrong shape and then recomputes the rate. A file that
 * cannot be used is moved aside under a free name. The last part damages one record at a time,
 * sends it through the legacy file and plays a long list of actions on the result. The tests share
 * the global game_state, the manual clock and log files read from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <regex>

#include "rules/combat/weapons.h"
#include "rules/dungeon/dungeon.h"
#include "rules/dungeon/dungeon_visit.h"
#include "rules/economy/bubble_rate.h"
#include "rules/economy/pet_feeding.h"
#include "rules/game_tick.h"
#include "rules/legacy_save.h"
#include "rules/library/library_record.h"
#include "rules/library/library_visits.h"
#include "rules/open_world/wandering_battle.h"
#include "rules/palace/guard_upgrade.h"
#include "rules/palace/palace.h"
#include "rules/palace/palace_visit.h"
#include "rules/seams/random_source.h"
#include "rules/shops/bubble_shop.h"
#include "rules/shops/diamond_shop.h"
#include "rules/shops/pet_upgrade.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/paths.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using test::read_file;
using test::RulesTest;
using test::write_file;

// No defaults are filled in here, so each test decides whether it starts from an empty record or
// calls initialize_game_state itself.
class GameStateTest : public RulesTest {};

// The keys are compared in sequence because the record keeps insertion order, which is also the
// order in which it is written out.
TEST_F(GameStateTest, DefaultsFillAnEmptyRecordInOrder) {
    initialize_game_state();
    std::vector<std::string> keys;
    for (const auto& [key, value] : game_state.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "bubbles", "bubble_count", "bubbles_per_second", "diamonds", "rubies",
                        "pets", "weapons", "dungeon", "palace", "combat_level", "last_save",
                        "last_spa_visit", "username", "use_neural_voices", "upgrades"}));
    EXPECT_EQ(game_state["upgrades"].size(), 9u);
    EXPECT_EQ(game_state["upgrades"].begin().key(), "Auto Popper");
    EXPECT_EQ(game_state["upgrades"]["Infinity Engine"],
              Json({{"cost", 50000}, {"boost", 100}, {"owned", 0}}));
    // A separate type check is needed because 0 and 0.0 compare equal in Json.
    EXPECT_TRUE(game_state["bubbles"].is_number_integer());
}

// Missing keys are added at the top level and inside the maps found there, but no deeper. Foam
// Factory is added to the upgrades, while the stored Auto Popper entry is not given the boost it
// lacks.
TEST_F(GameStateTest, MergeFillsMissingEntriesOneLevelDeepAndKeepsStoredValues) {
    game_state["upgrades"] = {{"Auto Popper", {{"cost", 57}, {"owned", 1}}}};
    game_state["dungeon"] = {{"in_dungeon", true}};
    game_state["diamonds"] = 12;
    game_state["username"] = "ann";
    initialize_game_state();

    EXPECT_EQ(game_state["upgrades"].size(), 9u);
    EXPECT_EQ(game_state["upgrades"]["Auto Popper"], Json({{"cost", 57}, {"owned", 1}}))
        << "an existing upgrade record keeps its values, even without boost";
    EXPECT_EQ(game_state["upgrades"]["Foam Factory"]["cost"], 500);
    EXPECT_EQ(game_state["dungeon"]["in_dungeon"], true);
    EXPECT_EQ(game_state["dungeon"]["current_floor"], 1);
    EXPECT_TRUE(game_state["dungeon"]["traps"].is_object());
    EXPECT_EQ(game_state["diamonds"], 12);
    EXPECT_EQ(game_state["username"], "ann");
}

// If the defaults handed out a shared object, the pet written into it would come back after the
// erase.
TEST_F(GameStateTest, DefaultMapsAreFreshObjects) {
    initialize_game_state();
    game_state["pets"]["Wave Spirit"] = {{"level", 1}};
    game_state.erase("pets");
    initialize_game_state();
    EXPECT_TRUE(game_state["pets"].empty());
}

// The balance lives under two keys that must stay equal. Adding 10 to a balance one below the
// largest 64-bit value stops at that value, since signed overflow would be undefined.
TEST_F(GameStateTest, BalanceHelpersKeepBothKeysEqualAndSaturate) {
    initialize_game_state();
    add_bubbles(1234);
    EXPECT_EQ(game_state["bubbles"], 1234);
    EXPECT_EQ(game_state["bubble_count"], 1234);
    set_bubble_balance(std::numeric_limits<std::int64_t>::max() - 1);
    add_bubbles(10);
    EXPECT_EQ(get_bubble_balance(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(game_state["bubbles"], game_state["bubble_count"]);
}

// A number too large for 64 bits is clamped, a fraction is cut to 2 and not rounded to 3, and a
// value of another type gives the caller's fallback.
TEST_F(GameStateTest, ReadersFallBackOnAbsentOrForeignValues) {
    game_state = {{"big", 1e300}, {"text", "x"}, {"fraction", 2.9}, {"flag", 1}};
    EXPECT_EQ(get_int("big", 0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(get_int("text", 7), 7);
    EXPECT_EQ(get_int("fraction", 0), 2);
    EXPECT_EQ(get_int("absent", 5), 5);
    EXPECT_TRUE(get_bool("flag", true)) << "a number is not a true/false value";
    EXPECT_EQ(get_number("absent", 1.5), 1.5);
}

TEST_F(GameStateTest, NoLegacyFileLoadsNothing) {
    initialize_game_state();
    Json before = game_state;
    // Three results are kept apart: nullopt when there is no file, false when a file could not be
    // used, and true after a load.
    EXPECT_EQ(load_game_state(), std::nullopt);
    EXPECT_EQ(game_state, before);
}

std::filesystem::path aside_path(const std::string& suffix) {
    auto path = legacy_save_path();
    // Appending with += extends the file name itself. Using /= would instead make the suffix an
    // entry below the save's path.
    path += suffix;
    return path;
}

// Left in place, a damaged file would fail its upload at every start and keep saving off.
TEST_F(GameStateTest, BadLegacyFileIsLoggedMovedAsideAndLeavesTheRecord) {
    initialize_game_state();
    game_state["diamonds"] = 3;
    write_file(legacy_save_path(), "{not json");
    EXPECT_EQ(load_game_state(), false);
    EXPECT_EQ(game_state["diamonds"], 3);
    auto lines = file_lines("debug.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("] Error loading legacy save: "), std::string::npos);
    // The failure is logged first and the move second, and the second line names the new place so
    // that the file can be found again.
    EXPECT_NE(lines[1].find("] Moved the unreadable legacy save to " +
                            aside_path(".unreadable").string()),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(legacy_save_path()));
    EXPECT_EQ(read_file(aside_path(".unreadable")), "{not json");
    EXPECT_EQ(load_game_state(), std::nullopt) << "the next start finds nothing in the way";
}

TEST_F(GameStateTest, AnEarlierUnreadableFileIsNeverOverwritten) {
    write_file(aside_path(".unreadable"), "first");
    write_file(aside_path(".unreadable.1"), "second");
    for (const char* content : {"[1, 2]", ""}) {
        write_file(legacy_save_path(), content);
        EXPECT_EQ(load_game_state(), false) << content;
    }
    EXPECT_EQ(read_file(aside_path(".unreadable")), "first");
    EXPECT_EQ(read_file(aside_path(".unreadable.1")), "second");
    EXPECT_EQ(read_file(aside_path(".unreadable.2")), "[1, 2]");
    EXPECT_TRUE(std::filesystem::exists(aside_path(".unreadable.3")));
    EXPECT_FALSE(std::filesystem::exists(legacy_save_path()));
}

TEST_F(GameStateTest, LegacyLoadReplacesKeysDropsUnknownPetsAndRecomputesTheRate) {
    initialize_game_state();
    write_file(legacy_save_path(), R"({
        "bubble_count": 777, "diamonds": 40, "bubbles_per_second": 1234.5,
        "pets": {"Old Pet": {"level": 1}, "Wave Spirit": {"level": 1}, "Other Pet": {"level": 2}},
        "upgrades": {"Auto Popper": {"cost": 57, "boost": 1, "owned": 1}}
    })");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(load_game_state(), true);
    std::string printed = ::testing::internal::GetCapturedStdout();

    // The file stores only bubble_count, and the load copies it to the other key so that both
    // agree.
    EXPECT_EQ(game_state["bubbles"], 777);
    EXPECT_EQ(game_state["bubble_count"], 777);
    EXPECT_EQ(game_state["diamonds"], 40);
    EXPECT_EQ(game_state["upgrades"].size(), 1u) << "keys are replaced, not merged";
    // The known pet between two unknown ones must survive, so removing entries while walking the
    // map must not skip or lose a neighbour.
    EXPECT_EQ(game_state["pets"], Json({{"Wave Spirit", {{"level", 1}}}}));
    EXPECT_EQ(printed, "Cleaned up invalid pets: Old Pet, Other Pet\n");
    auto log = file_lines("debug.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("] Removed invalid pets: ['Old Pet', 'Other Pet']"), std::string::npos);

    auto bps = file_lines("bps_debug.log");
    ASSERT_EQ(bps.size(), 2u);
    // The stored rate is logged for comparison and then discarded. The new one is base 1 + 1 x 1 =
    // 2, times 1.20 for the pet, which gives 2.40.
    EXPECT_EQ(bps[0], "LOAD: BPS before recalc: 1,234.50");
    EXPECT_EQ(bps[1], "UPDATE: base=2, pet=1.20, booster=1.00, boost=1.00 = 2.40");
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 2.4);
}

TEST_F(GameStateTest, LegacyBubblesWinOverBubbleCount) {
    write_file(legacy_save_path(), R"({"bubbles": 5, "bubble_count": 9})");
    EXPECT_EQ(load_game_state(), true);
    EXPECT_EQ(game_state["bubble_count"], 5);
}

// The base is 1 plus boost x owned summed over the upgrades, here 12, and booster level 3
// multiplies it by 1.30 to give 15.60.
TEST_F(GameStateTest, RateExampleWritesItsExactLogLine) {
    initialize_game_state();
    game_state["upgrades"]["Auto Popper"]["owned"] = 1;
    game_state["upgrades"]["Foam Factory"]["owned"] = 2;
    game_state["bubble_booster_level"] = 3;
    update_bubbles_per_second();
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 15.6);
    EXPECT_EQ(
        file_lines("bps_debug.log"),
        std::vector<std::string>{"UPDATE: base=12, pet=1.00, booster=1.30, boost=1.00 = 15.60"});
}

// A stored upgrade is untrusted: a base beyond any whole number is still logged, in short form.
TEST_F(GameStateTest, TheRateLogWritesAnyBase) {
    const std::pair<double, const char*> cases[] = {
        {1e70, "base=1e+70,"}, {-1e300, "base=-1e+300,"}, {9.5e18, "base=9.5e+18,"},
        {2.5, "base=3.5,"},    {-8.0, "base=-7,"},
    };
    // The base is 1 + boost x 1, so 2.5 is logged as 3.5 and -8 as -7. At 1e70 the added 1
    // vanishes in double precision, and 9.5e18 is already past the largest 64-bit integer, about
    // 9.22e18.
    for (const auto& [boost, logged] : cases) {
        game_state = Json::object();
        game_state["upgrades"] = {{"Odd", {{"boost", boost}, {"owned", 1}}}};
        update_bubbles_per_second();
        // The log grows with each case, so only its last line belongs to the current one.
        EXPECT_NE(file_lines("bps_debug.log").back().find(logged), std::string::npos)
            << boost << ": " << file_lines("bps_debug.log").back();
    }
}

// An entry that is not a map and one without an owned count are passed over, leaving 1 + 2 x 3 =
// 7.
TEST_F(GameStateTest, UpgradeEntriesWithoutBothFieldsAddNothing) {
    game_state["upgrades"] = {
        {"Broken", 5}, {"No owned", {{"boost", 3}}}, {"Good", {{"boost", 2}, {"owned", 3}}}};
    update_bubbles_per_second();
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 7.0);
}

// The end time is stored in seconds, unlike the dungeon's and palace's milliseconds. Once it has
// passed, the stored multiplier of 2 stays in the record but counts as 1.
TEST_F(GameStateTest, RunningBoostEntersTheRateAndAnEndedOneDoesNot) {
    initialize_game_state();
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 60;
    update_bubbles_per_second();
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 2.0);
    clock->seconds += 61;
    update_bubbles_per_second();
    EXPECT_DOUBLE_EQ(game_state["bubbles_per_second"].get<double>(), 1.0);
    EXPECT_EQ(file_lines("bps_debug.log").back(),
              "UPDATE: base=1, pet=1.00, booster=1.00, boost=1.00 = 1.00");
}

TEST_F(GameStateTest, RateLogUsesThousandsSeparators) {
    game_state["upgrades"] = {{"Huge", {{"boost", 1000000}, {"owned", 2}}}};
    update_bubbles_per_second();
    // Only the final rate is grouped by thousands, while the base is written plainly. Anything
    // that reads this log has to expect both forms.
    EXPECT_EQ(file_lines("bps_debug.log").back(),
              "UPDATE: base=2000001, pet=1.00, booster=1.00, boost=1.00 = 2,000,001.00");
}

TEST_F(GameStateTest, DebugLogLineFormat) {
    debug_log("hello there");
    debug_log("again");
    auto lines = file_lines("debug.log");
    ASSERT_EQ(lines.size(), 2u);
    // The time of writing is not fixed here, so only its shape is matched, together with the exact
    // message.
    std::regex format(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] hello there)");
    EXPECT_TRUE(std::regex_match(lines[0], format)) << lines[0];
}

TEST_F(GameStateTest, DebugLogFailureIsPrintedAndTheGameGoesOn) {
    // A directory under the log's name makes opening the file fail. The error then has to go to
    // standard output without being thrown to the caller.
    std::filesystem::create_directory("debug.log");
    ::testing::internal::CaptureStdout();
    debug_log("lost");
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Debug log error: ", 0), 0u);
}

// Every draw at its lowest, so that each chance succeeds and every branch that writes runs.
class LowestDraws : public RandomSource {
  public:
    std::int64_t uniform_int(std::int64_t low, std::int64_t) override { return low; }
    double uniform_fraction() override { return 0.0; }
};

// What a player can do that writes into the pets, weapons, upgrades, library, dungeon and palace
// records: each must cope with whatever shape a save stored them in. An hour passes before each,
// so that every timed event is due.
void play_everything_that_writes_records(test::ManualClock& clock,
                                         const std::function<std::vector<std::string>()>& log) {
    // These three come first so that the actions find their records in place, whatever the load
    // left behind.
    initialize_dungeon();
    initialize_palace();
    initialize_library();
    // The order matters: guards are hired before they are upgraded and collected from, and the
    // dungeon is entered before its combat check, which does nothing outside.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"enter palace", [] { enter_palace(); }},
        {"hire guards", [] { buy_guard("warrior"); }},
        {"upgrade guards", [] { upgrade_guard("warrior"); }},
        {"collect palace resources", [] { collect_palace_resources(); }},
        {"palace quest", [] { check_palace_quest(); }},
        {"palace combat", [] { check_palace_combat(); }},
        {"leave palace", [] { leave_palace(); }},
        {"enter dungeon", [] { enter_dungeon(); }},
        {"dungeon combat", [] { check_dungeon_combat(); }},
        {"capture", [] { capture_monster(encounter_monster()); }},
        {"leave dungeon", [] { leave_dungeon(); }},
        {"buy weapon", [] { buy_weapon("slime_cannon"); }},
        {"upgrade weapon", [] { upgrade_weapon("bubble_gun"); }},
        {"hatch pet", [] { buy_pet_egg("common"); }},
        {"upgrade pet", [] { upgrade_pet("Wave Spirit"); }},
        {"feed pets", [] { feed_pets_automatically(); }},
        {"buy upgrade", [] { buy_one_upgrade("Auto Popper"); }},
        {"enter library", [] { enter_library(); }},
        {"wandering battle", [] { simulate_combat(); }},
        {"tick", [] { run_game_tick(true); }},
    };
    // Log lines from earlier combinations are still in the file. Starting from the present count
    // charges each action only with the lines it wrote.
    std::size_t logged = log().size();
    for (const auto& [name, action] : actions) {
        clock.advance_ms(3'600'000.0);
        EXPECT_NO_THROW(action()) << name;
        // Timed events catch their own failures and only log them.
        const auto lines = log();
        for (std::size_t i = logged; i < lines.size(); ++i) {
            // Leaving out the first letter matches both the capitalised and the lower-case
            // spelling.
            EXPECT_EQ(lines[i].find("rror"), std::string::npos) << name << ": " << lines[i];
            EXPECT_EQ(lines[i].find("xception"), std::string::npos) << name << ": " << lines[i];
        }
        logged = lines.size();
        // The funds are refilled after each action, so that the cost of one does not keep a later
        // one from buying and writing.
        for (const char* key : {"diamonds", "rubies", "bubbles"}) {
            game_state[key] = 1'000'000'000;
        }
    }
}

// Twelve places times five wrong shapes make 60 combinations, each starting from a fresh record
// with a single damaged value. The repair has to happen during loading, and the actions afterwards
// show that the repaired record can be written to.
TEST_F(GameStateTest, RecordsStoredInAnotherShapeAreReplacedAndTheGamePlaysOn) {
    struct Damage {
        const char* record;
        const char* inner;
    };
    const Damage damages[] = {
        {"palace", nullptr},      {"palace", "guards"},  {"palace", "quests"},
        {"palace", "resources"},  {"palace", "scrolls"}, {"dungeon", nullptr},
        {"dungeon", "resources"}, {"dungeon", "traps"},  {"weapons", nullptr},
        {"pets", nullptr},        {"upgrades", nullptr}, {"library", nullptr},
    };
    const Json shapes[] = {Json::array({1, 2}), Json(7), Json("palace"), Json(true), Json()};
    // The fixture's scripted source is held here while the other one is in use and is put back at
    // the end, so it stays alive throughout.
    auto scripted = install_random(std::make_unique<LowestDraws>());
    for (const auto& damage : damages) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(damage.record) +
                         (damage.inner ? std::string(".") + damage.inner : "") + " = " +
                         shape.dump());
            game_state = Json::object();
            initialize_game_state();
            game_state["diamonds"] = 1'000'000'000;
            game_state["rubies"] = 1'000'000'000;
            set_bubble_balance(1'000'000'000);
            // The record is completed before the damage: the defaults contain no library, and the
            // other entries give the damaged keys a sound value to start from.
            game_state["library"] = {{"level", 1}};
            game_state["palace"]["resources"] = Json::object();
            game_state["palace"]["scrolls"] = Json::array();
            game_state["dungeon"]["resources"] = Json::object();
            Json& target =
                damage.inner ? game_state[damage.record][damage.inner] : game_state[damage.record];
            target = shape;

            // The damaged record travels through the file and is then cleared from memory, so what
            // is checked below can only come from the load.
            write_file(legacy_save_path(), game_state.dump());
            game_state = Json::object();
            initialize_game_state();
            ASSERT_EQ(load_game_state(), true);
            // Indexing a missing key creates a null, so a value that was dropped instead of
            // replaced also fails the shape check.
            const Json& loaded =
                damage.inner ? game_state[damage.record][damage.inner] : game_state[damage.record];
            // The scrolls are the one list among these places. The others must come back as maps.
            EXPECT_TRUE(damage.inner && std::string(damage.inner) == "scrolls" ? loaded.is_array()
                                                                               : loaded.is_object())
                << loaded.dump();
            play_everything_that_writes_records(*clock, [this] { return file_lines("debug.log"); });
        }
    }
    install_random(std::move(scripted));
}

TEST_F(GameStateTest, AMissingPalaceOrDungeonIsCreatedAndADamagedOneReplaced) {
    for (const Json& stored : {Json(), Json::array(), Json(3)}) {
        game_state = Json::object();
        // Null stands for a record that is absent altogether, which must give the same result as
        // one of the wrong type.
        if (!stored.is_null()) {
            game_state["palace"] = stored;
            game_state["dungeon"] = stored;
        }
        initialize_palace();
        initialize_dungeon();
        EXPECT_EQ(game_state["palace"], Json({{"in_palace", false},
                                              {"guards", Json::object()},
                                              {"quests", Json::object()},
                                              {"resources", {{"essence", 0}}}}))
            << stored.dump();
        EXPECT_TRUE(game_state["dungeon"].is_object()) << stored.dump();
        EXPECT_EQ(game_state["dungeon"]["in_dungeon"], false);
    }
    // A map without guards, quests or resources is left incomplete: initialize_palace looks at the
    // type of the record and does not fill in its missing entries.
    game_state["palace"] = {{"in_palace", true}};
    initialize_palace();
    EXPECT_EQ(game_state["palace"], Json({{"in_palace", true}})) << "a palace map is kept as it is";
}

}  // namespace
}  // namespace glimmerfen
