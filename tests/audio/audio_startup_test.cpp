// The audio start-up: its steps, their order and what a failure leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include "audio/audio_startup.h"
#include "audio_fixture.h"
#include "held_start.h"
#include "rules/seams/speech_history.h"

namespace glimmerfen::test {
namespace {

using AudioStartUp = AudioTest;

// Both effects and a config with keys are in place, so every step succeeds and the log shows the
// full order: the local voice, door, cash, then Polly.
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

// SDL by default puts its own handlers on these two signals and turns them into quit events, which
// would keep Ctrl+C from ending the program. Passing a null new action to sigaction reads the
// current handler without replacing it.
TEST_F(AudioStartUp, LeavesCtrlCAndTerminationToTheProgram) {
    start_audio();
    ASSERT_TRUE(system->mixer);
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signal_number, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << signal_number;
    }
}

// The door sound is loaded before the cash sound, so a broken door file shows that the steps after
// it are skipped, although the cash file and the keys are good. The mixer was opened earlier and
// stays.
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
    // rfind with position 0 matches at the very start or not at all, so this checks the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(messages[1].rfind("Audio initialization failed: ", 0), 0u) << messages[1];

    play_music("normal");  // the mixer stays usable
    EXPECT_EQ(log_messages().back(),
              "Music file not found: " + (music_folder() / "normal_with_bubbles.mp3").string());
}

// The audio comes up beside the first window: what the game asks of it before then waits.
class AudioBesideTheWindow : public RulesTest {
  protected:
    using Held = HeldStart<std::shared_ptr<audio::AudioSystem>>;

    // Starts an audio start-up whose work is held back until the test releases it. The function
    // passed in builds the seams from recorders instead of real speech and sound. It keeps plain
    // pointers to them before ownership moves away, so voice and mixer stay null until the audio
    // is handed over.
    std::unique_ptr<audio::AudioStartup> begin(Held& held) {
        auto startup = std::make_unique<audio::AudioStartup>(
            held.work(),
            [this](std::shared_ptr<audio::AudioSystem>) {
                audio::AudioSeams seams;
                auto speech_seam = std::make_unique<SpeechRecorder>();
                auto sound_seam = std::make_unique<SoundRecorder>();
                voice = speech_seam.get();
                mixer = sound_seam.get();
                seams.speech = std::move(speech_seam);
                seams.sound = std::move(sound_seam);
                return seams;
            },
            held.post());
        startup->begin();
        return startup;
    }

    // The result handed over is an empty system, so these tests open no audio device.
    Held held{std::make_shared<audio::AudioSystem>()};
    SpeechRecorder* voice = nullptr;
    SoundRecorder* mixer = nullptr;
};

// Speech and music are treated differently while waiting: sentences are all kept in order, of the
// music just the last request counts, and effects are dropped. So two sentences and "battle"
// arrive, but neither "normal" nor the cash sound.
TEST_F(AudioBesideTheWindow, WhatWasAskedBeforeTheAudioWasUpIsSpokenAndPlayedOnceItIs) {
    auto startup = begin(held);
    speak_as_character("Connecting…", "narrator");
    speak_as_character("Welcome back, ann!", "narrator");
    play_music("normal");
    play_cash_sound();
    play_music("battle");
    apply_speech_settings();
    EXPECT_FALSE(startup->ready());

    held.release();
    // The start-up becomes ready only after both steps, the release and the run of what was
    // posted. Until then voice and mixer are null and must not be read.
    held.run_posted();
    ASSERT_TRUE(startup->ready());
    EXPECT_EQ(voice->lines, (std::vector<SpokenLine>{{"Connecting…", "narrator"},
                                                     {"Welcome back, ann!", "narrator"}}));
    EXPECT_EQ(voice->settings_applied, 1) << "the settings changed while waiting";
    EXPECT_EQ(mixer->calls, std::vector<std::string>{"music:battle"})
        << "the last music asked for; an effect is not played late";
    // Only the speech settings were applied while waiting, so the sound settings are not passed
    // on.
    EXPECT_EQ(mixer->settings_applied, 0);
    // The history has the sentences from when they were asked for; handing them to the real voice
    // later must not add them again, which would make four.
    EXPECT_EQ(speech_history().sentences().size(), 2u) << "each sentence recorded once";

    speak_as_character("Bubbles popped.", "narrator");
    EXPECT_EQ(voice->lines.back().text, "Bubbles popped.");
}

// Cancelling has to reach what is still waiting, or the player would hear a silenced sentence and
// stopped music as soon as the audio came up.
TEST_F(AudioBesideTheWindow, SilenceAndStoppedMusicWhileWaitingLeaveNothingToCatchUp) {
    auto startup = begin(held);
    speak_as_character("Connecting…", "narrator");
    silence_speech();
    play_music("normal");
    stop_music();
    held.release();
    held.run_posted();
    EXPECT_TRUE(voice->lines.empty());
    EXPECT_TRUE(mixer->calls.empty());
}

TEST_F(AudioBesideTheWindow, AGameThatEndsFirstLetsTheStartGo) {
    auto startup = begin(held);
    speak_as_character("Welcome back, ann!", "narrator");
    // The start-up is destroyed while its work is still held, as when the player quits early. The
    // work must learn that it is abandoned, and the function that fills voice must not run.
    startup.reset();
    EXPECT_TRUE(held.abandoned());
    EXPECT_EQ(voice, nullptr) << "nothing was installed after the end";
    speak_as_character("Goodbye", "narrator");  // the waiting voice still takes it
}

}  // namespace
}  // namespace glimmerfen::test
