// Speech without the speech service: espeak-ng through the game's own mixer.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "audio/local_voice.h"
#include "audio/voices.h"
#include "audio_fixture.h"

namespace glimmerfen::test {
namespace {

using LocalSpeech = AudioTest;

constexpr const char* kSentence =
    "Welcome back, adventurer. The bubbles kept popping while you were away from the village.";

// No config is written, so Polly stays off and both characters go through the local voice. The
// channel is looked at straight after each call: if it were still playing, the call would have
// returned too early.
TEST_F(LocalSpeech, WithoutConfigEverySentenceIsSpokenLocallyBeforeTheCallReturns) {
    start_audio();
    EXPECT_FALSE(system->polly_enabled);
    ASSERT_TRUE(system->local_voice);

    for (const char* character : {"narrator", "fairy"}) {
        double heard_before = meter.loud_seconds();
        speak_as_character(kSentence, character);
        EXPECT_FALSE(Mix_Playing(audio::kSpeechChannel)) << character;
        // Fourteen words at 150 a minute: several seconds of voice, with pauses between words.
        EXPECT_GT(meter.loud_seconds() - heard_before, 1.5) << character;
    }
    // One ending for each of the two sentences, so neither was split or played twice.
    EXPECT_EQ(speech_channel_endings, 2);
    EXPECT_EQ(log_messages(),
              (std::vector<std::string>{
                  "TTS engine initialized",
                  "Cash sound not found at: " + (effects_folder() / "cash.mp3").string()}));
}

// Needs the real-time driver, because the test compares wall-clock time and the disk driver does
// not wait for the sound to play out.
TEST_F(LocalSpeech, LocalSentenceWaitsForTheOneStillOnTheSpeechChannel) {
    use_real_time_driver();
    add_effect("door.mp3");
    start_audio();
    // The same sentence is synthesised once without playing it, to learn how long it lasts.
    const double sentence_seconds = system->local_voice->synthesize("The door closes.").seconds();
    // A door sound started on the speech channel is let finish, not cut off.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(system->mixer->play(system->door_sound, audio::kSpeechChannel), 0);
    speak_as_character("The door closes.", "narrator");
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // Had the sentence cut the door sound off, the time would be little more than the sentence
    // alone; the extra 0.75 s stands for the door sound being heard first.
    EXPECT_GE(elapsed.count(), 0.75 + sentence_seconds);
    // The door sound and the sentence both ended on the speech channel.
    EXPECT_EQ(speech_channel_endings, 2);
}

// A rough measure of pitch and brightness: counts the sign changes between neighbouring samples
// and divides by the length. A pure 100 Hz tone crosses zero twice per cycle and gives about 200.
// Zero counts as positive, so silence adds nothing.
double zero_crossings_per_second(const audio::Pcm& pcm) {
    long crossings = 0;
    for (std::size_t i = 1; i < pcm.samples.size(); ++i) {
        crossings += (pcm.samples[i - 1] < 0) != (pcm.samples[i] < 0);
    }
    return crossings / pcm.seconds();
}

TEST_F(LocalSpeech, FirstVoiceIsLowerThanSecondVoice) {
    auto voice = audio::LocalVoice::start();
    ASSERT_GE(voice->voices().size(), 2u) << "espeak-ng offers no female variant";
    // voices()[0] and voices()[1] are the same positions that local_voice_index_for returns, so
    // their order decides who sounds like whom.
    voice->select(voice->voices()[0]);
    double male = zero_crossings_per_second(voice->synthesize(kSentence));
    voice->select(voice->voices()[1]);
    double female = zero_crossings_per_second(voice->synthesize(kSentence));
    EXPECT_GT(female, male * 1.15);
}

TEST_F(LocalSpeech, EngineSpeaksAtRate150) {
    // 150 words a minute: the fourteen-word sentence takes about 5.6 s; espeak's own default
    // of 175 would make it about 4.8 s.
    auto voice = audio::LocalVoice::start();
    double seconds = voice->synthesize(kSentence).seconds();
    // The lower bound lies between the 4.8 s of the default rate and the expected 5.6 s, so an
    // engine left at its default fails here.
    EXPECT_GT(seconds, 5.0);
    EXPECT_LT(seconds, 7.0);
}

// One case of the voice table. An empty voice means that no choice is made.
struct LocalVoiceRow {
    const char* character;
    const char* player_voice;
    std::size_t voice_count;
    std::optional<std::size_t> voice;
};

// Needs no engine, since the choice depends on the two names and the number of voices alone. The
// narrator follows the player's voice, and an unknown one such as "robot" gives the first. The
// wizard and the merchant keep the first voice and the fairy the second, whatever the player
// chose. Names outside these characters get no index.
TEST(LocalVoiceChoice, ByCharacterAndPlayerVoice) {
    const LocalVoiceRow rows[] = {
        {"narrator", "male", 2, 0},
        {"narrator", "female", 2, 1},
        {"narrator", "robot", 2, 0},
        {"wizard", "female", 2, 0},
        {"merchant", "female", 5, 0},
        {"fairy", "male", 2, 1},
        {"Joanna", "female", 2, std::nullopt},
        {"goblin", "male", 2, std::nullopt},
        // With one voice or none every character keeps the engine's current voice.
        {"narrator", "female", 1, std::nullopt},
        {"fairy", "male", 1, std::nullopt},
        {"fairy", "male", 0, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(audio::local_voice_index_for(row.character, row.player_voice, row.voice_count),
                  row.voice)
            << row.character << " / " << row.player_voice << " / " << row.voice_count;
    }
}

TEST_F(LocalSpeech, EngineThatCannotStartLeavesSoundsWorkingAndPrintsSentences) {
    // An existing folder without espeak-ng's data in it.
    std::filesystem::create_directories(work_dir() / "empty");
    // Set after SetUp, which clears it, and before the engine starts. It is cleared again right
    // after start-up so that later tests find their voices.
    setenv("ESPEAK_DATA_PATH", (work_dir() / "empty").c_str(), 1);
    add_effect("cash.mp3");
    start_audio();
    unsetenv("ESPEAK_DATA_PATH");

    EXPECT_FALSE(system->local_voice);
    EXPECT_TRUE(system->cash_sound);
    testing::internal::CaptureStdout();
    speak_as_character("You found a chest.", "narrator");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[narrator] You found a chest.\n");
    auto messages = log_messages();
    // The missing door sound leaves no line, so the three are the failed engine, the loaded cash
    // sound and the sentence that could not be voiced.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("TTS initialization failed: ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1], "Cash sound loaded");
    EXPECT_EQ(messages[2], "Fallback TTS error: no local text-to-speech engine");
}

TEST_F(LocalSpeech, WithoutAudioDeviceTheGameRunsSilentAndPrintsSentences) {
    // SDL knows no driver of this name, so opening the device fails although effects, music and
    // keys are all there.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    add_effect("door.mp3");
    add_effect("cash.mp3");
    add_track("normal_with_bubbles.mp3");
    write_config(R"({"aws_access_key_id": "AKID", "aws_secret_access_key": "secret"})");
    start_audio();

    // The local engine starts before the device is opened, so it is up, but without a mixer the
    // sentence is printed instead. Polly stays off despite the keys because start-up ended first.
    EXPECT_FALSE(system->mixer);
    EXPECT_FALSE(system->polly_enabled);
    testing::internal::CaptureStdout();
    speak_as_character("Started popping bubbles", "narrator");
    play_music("normal");
    play_cash_sound();
    play_door_sound();
    stop_music();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[narrator] Started popping bubbles\n");

    auto messages = log_messages();
    // Two lines come from start-up and three from the calls. The printed sentence and the absent
    // door sound log nothing.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0], "TTS engine initialized");
    EXPECT_EQ(messages[1].rfind("Audio initialization failed: ", 0), 0u) << messages[1];
    EXPECT_EQ(messages[2], "Music error: no audio device is open");
    EXPECT_EQ(messages[3], "Cash sound not loaded");
    EXPECT_EQ(messages[4], "Music stopped");
}

}  // namespace
}  // namespace glimmerfen::test
