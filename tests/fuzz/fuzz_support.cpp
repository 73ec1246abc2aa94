/*
 * Gives a fuzz target a private folder to work in and small helpers for its input.
 * enter_scratch_folder has to run first: it rewrites the command line, moves the process into the
 * new folder and records that folder, which clear_scratch_folder and lay_data_file then use.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

namespace glimmerfen::fuzz {

namespace {

std::filesystem::path& scratch_folder() {
    static std::filesystem::path folder;
    return folder;
}

void remove_scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder(), ignored);
}

constexpr std::string_view PATH_FLAGS[] = {
    "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="};

std::string absolute_from(const std::filesystem::path& start, std::string_view path) {
    return (start / std::filesystem::path(path)).string();
}

// An argument without a leading dash is taken as a path; a dashed one changes only if its flag is
// listed above. From /work, corpus becomes /work/corpus and -dict=a.dict becomes
// -dict=/work/a.dict, while -runs=5 stays as it is. An absolute path replaces the start folder.
std::string with_absolute_path(const std::filesystem::path& start, std::string_view argument) {
    if (!argument.starts_with('-')) {
        return absolute_from(start, argument);
    }
    for (auto flag : PATH_FLAGS) {
        if (argument.starts_with(flag)) {
            return std::string(flag) + absolute_from(start, argument.substr(flag.size()));
        }
    }
    return std::string(argument);
}

// libFuzzer reads its arguments after the target's initialisation, which moves into the scratch
// folder: paths given relative to the start folder must survive the move.
void keep_paths_from(const std::filesystem::path& start, int* argc, char*** argv) {
    // Static because the caller's argv points into both after this returns.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool artifact_prefix_given = false;
    for (int i = 0; i < *argc; ++i) {
        std::string_view argument = (*argv)[i];
        artifact_prefix_given = artifact_prefix_given || argument.starts_with("-artifact_prefix=");
        arguments.push_back(i == 0 ? std::string(argument) : with_absolute_path(start, argument));
    }
    if (!artifact_prefix_given) {
        // Joining an empty name leaves a trailing slash, so that the prefix names a folder: /work
        // gives /work/.
        arguments.push_back("-artifact_prefix=" + (start / "").string());
    }
    // Done only once arguments is complete, since a push_back may move the strings and leave
    // earlier pointers dangling.
    for (auto& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

}  // namespace

void enter_scratch_folder(const std::string& target, int* argc, char*** argv) {
    keep_paths_from(std::filesystem::current_path(), argc, argv);
    auto folder = std::filesystem::temp_directory_path() /
                  ("glimmerfen-fuzz-" + target + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    ::setenv("GLIMMERFEN_HOME", folder.c_str(), 1);
    ::unsetenv("GAME_SERVICE_URL");
    ::unsetenv("LEADERBOARD_SERVICE_URL");
    std::cout.rdbuf(nullptr);
    scratch_folder() = folder;
    // Registered after scratch_folder() has built its static path, so the handler runs before that
    // path is destroyed.
    std::atexit(remove_scratch_folder);
}

std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Empties the folder but keeps it, as the process has it as its current folder.
void clear_scratch_folder() {
    for (const auto& entry : std::filesystem::directory_iterator(scratch_folder())) {
        std::filesystem::remove_all(entry.path());
    }
}

void lay_data_file(const std::filesystem::path& name, const std::string& content) {
    clear_scratch_folder();
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the caller reads it.
    std::ofstream(scratch_folder() / name, std::ios::binary) << content;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

}  // namespace glimmerfen::fuzz
