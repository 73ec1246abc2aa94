/*
 * Checks the save file reader from three sides: a record the game itself built must come back
 * equal, hand-written text within the limits must be accepted, and what is too large or not a
 * regular file must be refused with a fixed message. The first two tests pass text to
 * read_save_file, the last passes paths to read_save_file_at. On success they look at the
 * reading's record, on failure at its refusal text.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"
#include "online/save_file.h"
#include "rules/economy/bubble_rate.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using SaveFileTest = test::RulesTest;

TEST_F(SaveFileTest, TheGamesOwnRecordReadsBackAsItWasWritten) {
    initialize_game_state();
    set_bubble_balance(123456);
    game_state["diamonds"] = 250;
    game_state["rubies"] = 7;
    game_state["boost_multiplier"] = 2.5;
    game_state["username"] = "Marsh Walker";
    game_state["pets"]["Wave Spirit"] = {{"level", 4}};
    update_bubbles_per_second();
    const Json record = convert_to_cloud_format(game_state);

    SaveFileReading reading = read_save_file(save_file_text(record));
    ASSERT_TRUE(reading.record) << reading.refusal;
    EXPECT_EQ(*reading.record, record) << "every field, in its order and its form";
    EXPECT_EQ(record_balances(*reading.record), (SaveBalances{123456, 250, 7}));
}

// What a player who edits a file by hand may write, and what only looks too deep or too long.
TEST_F(SaveFileTest, NumbersDeepTextAndAFileOfExactlyTheLimitAreAccepted) {
    const std::string by_hand =
        R"({"bubbleCount": 5, "diamonds": "6", "rubies": 0, "upgrades": {}, "username": "ann",)"
        R"( "boostEndTime": 1700000000.5, "weeklyBubbles": "12.25"})";
    SaveFileReading numbers = read_save_file(by_hand);
    ASSERT_TRUE(numbers.record) << numbers.refusal;
    EXPECT_EQ(record_balances(*numbers.record), (SaveBalances{5, 6, 0}));

    // Each run is four times the nesting limit, and an escaped quote stands between the two. A
    // depth count that looked at brackets inside text, or took the escaped quote for the end of
    // the text, would refuse this file.
    std::string brackets(SAVE_FILE_NESTING_LIMIT * 4, '[');
    SaveFileReading quoted = read_save_file(R"({"bubbleCount": "1", "diamonds": 0, "rubies": "0",)"
                                            R"( "upgrades": {}, "username": "ann", "note": ")" +
                                            brackets + "\\\"" + brackets + R"("})");
    EXPECT_TRUE(quoted.record) << "brackets inside text, even after an escaped quote: "
                               << quoted.refusal;

    std::string padded = by_hand;
    // Spaces after the closing brace are legal JSON, so the padding changes the size and nothing
    // else; one byte more crosses the limit.
    padded.resize(SAVE_FILE_LIMIT, ' ');
    EXPECT_TRUE(read_save_file(padded).record) << "exactly 1 MiB";
    padded.push_back(' ');
    EXPECT_EQ(read_save_file(padded).refusal,
              "The file is larger than 1 MiB, far larger than any saved game.");
}

TEST_F(SaveFileTest, OnlyARegularFileIsReadAndNeverBeyondTheLimit) {
    EXPECT_EQ(read_save_file_at(work_dir() / "nothing.json").refusal, "The file cannot be found.");
    // A folder does exist, so it gets another refusal than a missing path.
    EXPECT_EQ(read_save_file_at(work_dir()).refusal, "That is no file a saved game could be in.");
#ifndef _WIN32
    // Endless: read to its end, it would take all the memory there is.
    EXPECT_EQ(read_save_file_at("/dev/zero").refusal, "That is no file a saved game could be in.");
#endif
    const auto huge = work_dir() / "huge.json";
    // Opening braces alone would break the nesting limit too; the message expected below shows
    // that the size is judged first.
    test::write_file(huge, std::string(5 * SAVE_FILE_LIMIT, '{'));
    EXPECT_EQ(read_save_file_at(huge).refusal,
              "The file is larger than 1 MiB, far larger than any saved game.");
}

}  // namespace
}  // namespace glimmerfen
