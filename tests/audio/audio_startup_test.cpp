// The audio start-up: its steps, their order and what a failure leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include "audio_fixture.h"

namespace glimmerfen::test {
namespace {

using AudioStartUp = AudioTest;

TEST_F(AudioStartUp, LogsEachStepInOrder) {
    add_effect("door.mp3");
    add_effect("cash.mp3");
    write_config(R"({"aws_access_key_id": "AKID", "aws_secret_access_key": "secret",
                     "speech_service_url": "http://127.0.0.1:1"})");
    start_audio();
    EXPECT_TRUE(system->local_voice);
    EXPECT_TRUE(system->door_sound);
    EXPECT_TRUE(system->cash_sound);
    EXPECT_TRUE(system->polly_enabled);
    EXPECT_EQ(log_messages(),
              (std::vector<std::string>{"TTS engine initialized", "Door sound loaded",
                                        "Cash sound loaded", "AWS Polly configured",
                                        "AWS Polly enabled"}));
}

TEST_F(AudioStartUp, LeavesCtrlCAndTerminationToTheProgram) {
    start_audio();
    ASSERT_TRUE(system->mixer);
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signal_number, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << signal_number;
    }
}

TEST_F(AudioStartUp, BrokenEffectEndsStartUpButKeepsWhatWasLoaded) {
    write_file(effects_folder() / "door.mp3", "not an mp3 at all");
    add_effect("cash.mp3");
    write_config(R"({"aws_access_key_id": "AKID", "aws_secret_access_key": "secret"})");
    start_audio();

    EXPECT_TRUE(system->mixer);
    EXPECT_FALSE(system->cash_sound) << "start-up ends at the first failure";
    EXPECT_FALSE(system->polly_enabled);
    auto messages = log_messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("Audio initialization failed: ", 0), 0u) << messages[1];

    play_music("normal");  // the mixer stays usable
    EXPECT_EQ(log_messages().back(),
              "Music file not found: " + (music_folder() / "normal_with_bubbles.mp3").string());
}

}  // namespace
}  // namespace glimmerfen::test
