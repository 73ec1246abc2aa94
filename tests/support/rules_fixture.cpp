/*
 * Builds and takes down the surroundings of a rules test. SetUp moves the process into a new
 * temporary folder, points GLIMMERFEN_HOME at a data folder inside it, and puts a recording or
 * scripted double in each seam, keeping a plain pointer for the test to inspect. TearDown checks
 * the scripted draws, removes the doubles and deletes the folder. The working directory, the
 * environment and the seams belong to the whole process, so two such tests cannot run at once in
 * one process.
 */
#include "rules_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rules/seams/silence_key.h"
#include "rules/seams/speech_history.h"
#include "rules/support/trace_file.h"

namespace glimmerfen::test {

void RulesTest::SetUp() {
    old_cwd_ = std::filesystem::current_path();
    work_dir_ = make_temporary_folder("glimmerfen-test-");
    std::filesystem::create_directories(data_folder());
    std::filesystem::current_path(work_dir_);
    setenv("GLIMMERFEN_HOME", data_folder().string().c_str(), 1);

    game_state = Json::object();
    // The plain pointer is taken before the move, which leaves speech_double empty. The doubles
    // below follow the same pattern.
    auto speech_double = std::make_unique<SpeechRecorder>();
    speech = speech_double.get();
    install_speech(std::move(speech_double));
    speech_history().clear();
    install_silence_key(nullptr);
    auto sound_double = std::make_unique<SoundRecorder>();
    sound = sound_double.get();
    install_sound(std::move(sound_double));
    auto save_double = std::make_unique<SaveCounter>();
    saves = save_double.get();
    install_saving(std::move(save_double));
    auto clock_double = std::make_unique<ManualClock>();
    clock = clock_double.get();
    install_clock(std::move(clock_double));
    auto random_double = std::make_unique<ScriptedRandom>();
    random = random_double.get();
    install_random(std::move(random_double));
}

void RulesTest::TearDown() {
    // This has to come before the doubles are removed, while random still points at a live object.
    // It is null if SetUp ended early.
    if (random) {
        EXPECT_TRUE(random->values.empty()) << "scripted draws were left unused";
    }
    install_speech(nullptr);
    install_sound(nullptr);
    install_saving(nullptr);
    install_clock(nullptr);
    install_random(nullptr);
    game_state = Json::object();
    // The process leaves the folder before deleting it, as Windows does not remove a current
    // directory. The error code keeps a failed cleanup from throwing.
    std::filesystem::current_path(old_cwd_);
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
}

std::vector<std::string> RulesTest::file_lines(const std::string& name) const {
    // Lines still buffered by the trace writer would otherwise be absent from what is read here.
    flush_trace_files();
    std::ifstream file(work_dir_ / name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string read_file(const std::filesystem::path& path) {
    flush_trace_files();  // the path may name a trace file
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

}  // namespace glimmerfen::test
