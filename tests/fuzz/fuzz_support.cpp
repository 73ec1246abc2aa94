#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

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

}  // namespace

std::filesystem::path enter_scratch_folder(const std::string& target) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("glimmerfen-fuzz-" + target + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    ::setenv("GLIMMERFEN_HOME", folder.c_str(), 1);
    ::unsetenv("GAME_SERVICE_URL");
    ::unsetenv("LEADERBOARD_SERVICE_URL");
    std::cout.rdbuf(nullptr);
    scratch_folder() = folder;
    std::atexit(remove_scratch_folder);
    return folder;
}

std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void lay_data_file(const std::filesystem::path& name, const std::string& content) {
    const auto& folder = scratch_folder();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
    std::ofstream(folder / name, std::ios::binary) << content;
}

}  // namespace glimmerfen::fuzz
