/*
 * Checks how trace files are kept to TRACE_FILE_LIMIT. When a line would take a file past the
 * limit, the file moves to the same name with .1 added, replacing the older one there, and the
 * line begins a new file. The tests stretch files to the limit, append lines and compare sizes and
 * contents; sizes are read from disk, so pending lines are flushed first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "rules/support/debug_log.h"
#include "rules/support/trace_file.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

namespace fs = std::filesystem;

class TraceFileTest : public test::RulesTest {};

// A file just short of the limit, without writing fifty megabytes.
void grow_to(const fs::path& file, std::uintmax_t size) {
    // The file must exist before resize_file can stretch it.
    test::write_file(file, "");
    fs::resize_file(file, size);
}

TEST_F(TraceFileTest, AFileMovesAsideWhenALineWouldTakeItPastTheLimit) {
    // Nine characters and a line end make ten bytes, which fill the file exactly, and a full file
    // is not yet moved.
    grow_to("visual_debug.txt", TRACE_FILE_LIMIT - 10);
    append_trace_line("visual_debug.txt", "123456789");  // exactly at the limit: stays
    flush_trace_files();
    EXPECT_EQ(fs::file_size("visual_debug.txt"), TRACE_FILE_LIMIT);
    EXPECT_FALSE(fs::exists("visual_debug.txt.1"));

    append_trace_line("visual_debug.txt", "on_bubble_timer called");
    EXPECT_EQ(file_lines("visual_debug.txt"), std::vector<std::string>{"on_bubble_timer called"});
    EXPECT_EQ(fs::file_size("visual_debug.txt.1"), TRACE_FILE_LIMIT);

    // The next time round replaces the older file.
    grow_to("visual_debug.txt", TRACE_FILE_LIMIT);
    append_trace_line("visual_debug.txt", "again");
    EXPECT_EQ(file_lines("visual_debug.txt"), std::vector<std::string>{"again"});
    EXPECT_EQ(fs::file_size("visual_debug.txt.1"), TRACE_FILE_LIMIT);
}

TEST_F(TraceFileTest, EveryTraceFileFollowsTheSameRule) {
    for (std::string name : {"debug.log", "bps_debug.log", "library_debug.txt"}) {
        grow_to(name, TRACE_FILE_LIMIT);
    }
    debug_log("kept short");
    append_trace_line("bps_debug.log", "UPDATE");
    append_trace_line("library_debug.txt", "Entering the library");
    flush_trace_files();
    for (std::string name : {"debug.log", "bps_debug.log", "library_debug.txt"}) {
        EXPECT_LT(fs::file_size(name), 100u) << name;
        EXPECT_EQ(fs::file_size(name + ".1"), TRACE_FILE_LIMIT) << name;
    }
    ASSERT_EQ(file_lines("debug.log").size(), 1u);
    // debug_log puts its own prefix before the text, so the test compares the ending.
    EXPECT_TRUE(file_lines("debug.log")[0].ends_with("] kept short"));
}

// Windows refuses to remove or replace a file that is open, so there a trace file stays where it
// is while the game runs.
#ifndef _WIN32
TEST_F(TraceFileTest, LinesGoWhereTheNameLeadsAtTheTimeOfWriting) {
    // After the removal, the same name must lead to a new file; writing on to the removed one
    // would lose the line.
    append_trace_line("bps_debug.log", "first");
    flush_trace_files();
    fs::remove("bps_debug.log");
    append_trace_line("bps_debug.log", "after removal");
    EXPECT_EQ(file_lines("bps_debug.log"), std::vector<std::string>{"after removal"});

    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    append_trace_line("bps_debug.log", "in another folder");
    // The names below are relative, so the test returns to its own folder before reading them.
    fs::current_path(work_dir());
    EXPECT_EQ(file_lines("bps_debug.log"), std::vector<std::string>{"after removal"});
    EXPECT_EQ(file_lines("elsewhere/bps_debug.log"), std::vector<std::string>{"in another folder"});
}
#endif

}  // namespace
}  // namespace glimmerfen
