#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "environment.h"
#include "rules/state/game_state.h"
#include "test_doubles.h"

namespace glimmerfen::test {

// Gives each test an empty record, fresh doubles in every seam, and its own working and data
// folders, so trace files and saves never leak between tests.
class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The lines of a trace file in the test's working folder.
    std::vector<std::string> file_lines(const std::string& name) const;
    std::filesystem::path data_folder() const { return work_dir_ / "data"; }
    std::filesystem::path work_dir() const { return work_dir_; }

    SpeechRecorder* speech = nullptr;
    SoundRecorder* sound = nullptr;
    SaveCounter* saves = nullptr;
    ManualClock* clock = nullptr;
    ScriptedRandom* random = nullptr;

  private:
    std::filesystem::path old_cwd_;
    std::filesystem::path work_dir_;
};

// Reads a whole file into a string ("" when missing).
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace glimmerfen::test
