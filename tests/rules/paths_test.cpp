#include "rules/support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rules/support/config_file.h"
#include "rules/support/trace_file.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

namespace fs = std::filesystem;

class PathsTest : public test::RulesTest {};

// One installation laid out in the test's folder: the program's path, the folders that hold
// Sounds/, and where the game then looks for each kind of file (paths below the test's folder).
struct LayoutCase {
    const char* name;
    const char* program;
    std::vector<const char*> sound_folders;
    InstallLayout layout;
    const char* resources;  // nullptr: the source tree, which these cases do not pin
    const char* programs;
    const char* config_file;  // "config.json" alone: in the working directory
    const char* trace_dir;    // nullptr: the working directory
};

TEST_F(PathsTest, TheProgramsPlaceDecidesWhereEachKindOfFileGoes) {
    const std::vector<LayoutCase> cases = {
        {"build folder",
         "build/src/glimmerfen",
         {},
         InstallLayout::build_tree,
         nullptr,
         "build/src",
         "config.json",
         nullptr},
        {"Windows folder",
         "Glimmerfen/Glimmerfen.exe",
         {"Glimmerfen/Sounds"},
         InstallLayout::program_folder,
         "Glimmerfen",
         "Glimmerfen",
         "Glimmerfen/config.json",
         nullptr},
        {"package in /usr/games",
         "usr/games/glimmerfen",
         {"usr/share/glimmerfen/Sounds"},
         InstallLayout::system_package,
         "usr/share/glimmerfen",
         "usr/lib/glimmerfen",
         "data/config.json",
         "data/logs"},
        {"package in /usr/bin",
         "usr/bin/glimmerfen",
         {"usr/share/glimmerfen/Sounds"},
         InstallLayout::system_package,
         "usr/share/glimmerfen",
         "usr/lib/glimmerfen",
         "data/config.json",
         "data/logs"},
        // Sounds beside the program win, as they always did.
        {"folder inside a prefix",
         "opt/bin/glimmerfen",
         {"opt/bin/Sounds", "opt/share/glimmerfen/Sounds"},
         InstallLayout::program_folder,
         "opt/bin",
         "opt/bin",
         "opt/bin/config.json",
         nullptr},
        // A shared folder of another name, or one without sounds, is not the game's.
        {"another game's data",
         "usr/games/glimmerfen",
         {"usr/share/other/Sounds", "usr/share/glimmerfen/assets"},
         InstallLayout::build_tree,
         nullptr,
         "usr/games",
         "config.json",
         nullptr},
    };
    const fs::path root = work_dir() / "root";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(root);
        for (const char* folder : each.sound_folders) {
            fs::create_directories(root / folder);
        }
        const FilePlaces places = file_places_for(root / each.program, root / "data");

        EXPECT_EQ(places.layout, each.layout);
        if (each.resources) {
            EXPECT_EQ(places.resources, root / each.resources);
        }
        EXPECT_EQ(places.programs, root / each.programs);
        EXPECT_EQ(places.config_file, std::string(each.config_file) == "config.json"
                                          ? fs::path("config.json")
                                          : root / each.config_file);
        EXPECT_EQ(places.trace_dir, each.trace_dir ? root / each.trace_dir : fs::path());
    }
}

TEST_F(PathsTest, FromTheBuildFolderConfigAndTracesStayInTheWorkingDirectory) {
    EXPECT_EQ(file_places().layout, InstallLayout::build_tree);
    EXPECT_EQ(config_file_path(), fs::path("config.json"));
    for (const char* name : {"debug.log", "bps_debug.log", "library_debug.txt", "visual_debug.txt",
                             "cloud_save_debug.log"}) {
        EXPECT_EQ(trace_file_path(name), fs::path(name));
    }
    EXPECT_FALSE(installed_resource_dir());
}

TEST_F(PathsTest, ATraceFileInAMissingFolderMakesTheFolderForItsOwnerOnly) {
    const fs::path logs = data_folder() / "logs";
    ASSERT_TRUE(write_trace_line((logs / "debug.log").string(), "first line"));
    flush_trace_files();
    EXPECT_EQ(test::read_file(logs / "debug.log"), "first line\n");
    // Windows has no owner-only mode bits, and refuses to remove a folder holding an open file.
#ifndef _WIN32
    EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);

    // A player who clears the folder out while the game runs finds it again at the next line.
    fs::remove_all(logs);
    ASSERT_TRUE(write_trace_line((logs / "debug.log").string(), "after clearing"));
    flush_trace_files();
    EXPECT_EQ(test::read_file(logs / "debug.log"), "after clearing\n");
#endif
}

}  // namespace
}  // namespace glimmerfen
