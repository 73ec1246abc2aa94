// The silence key on the mixer path: speech that holds the window asks the key itself.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "audio_fixture.h"
#include "rules/seams/silence_key.h"

namespace glimmerfen::test {
namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kLongSentence =
    "Welcome back, adventurer. The bubbles kept popping while you were away from the village.";

// Held from `from` until `until` seconds after the test installs it, as a player's finger would.
class HeldSilenceKey : public SilenceKey {
  public:
    HeldSilenceKey(double from, double until) : from_(from), until_(until) {}
    bool held() override {
        double since = Seconds(SteadyClock::now() - start_).count();
        return since >= from_ && since < until_;
    }

  private:
    SteadyClock::time_point start_ = SteadyClock::now();
    double from_;
    double until_;
};

// Held at the first look only: a tap that the wait catches once, let go before anything else.
class TappedSilenceKey : public SilenceKey {
  public:
    bool held() override { return !std::exchange(looked_, true); }

  private:
    bool looked_ = false;
};

// A speech service that answers every sentence with the 0.8 s test tone at once.
class ToneSynthesizer : public audio::SpeechSynthesizer {
  public:
    explicit ToneSynthesizer(std::string mp3) : mp3_(std::move(mp3)) {}
    std::string synthesize(const audio::SynthesisRequest&) override { return mp3_; }

  private:
    std::string mp3_;
};

class SilenceKeyTest : public AudioTest {
  protected:
    void hold_silence_key(double from, double until) {
        install_silence_key(std::make_unique<HeldSilenceKey>(from, until));
    }

    // Seconds a call takes.
    template <class Call>
    static double timed(Call call) {
        auto started = SteadyClock::now();
        call();
        return Seconds(SteadyClock::now() - started).count();
    }
};

TEST_F(SilenceKeyTest, StopsALocalSentenceWhileTheWindowWaitsForIt) {
    use_real_time_driver();
    start_audio();
    ASSERT_TRUE(system->local_voice);
    hold_silence_key(0.3, 60);
    double took = timed([] { speak_as_character(kLongSentence, "narrator"); });
    // Spoken through, the sentence takes more than five seconds.
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 1.5);
    EXPECT_FALSE(Mix_Playing(audio::kSpeechChannel));
    EXPECT_GT(meter.loud_seconds(), 0.05) << "the sentence had started";
}

TEST_F(SilenceKeyTest, StopsTheSoundANewSentenceWaitsForAndLetsTheNewOneSpeak) {
    use_real_time_driver();
    add_effect("door.mp3");
    start_audio();
    const double sentence_seconds = system->local_voice->synthesize("The door closes.").seconds();
    ASSERT_EQ(system->mixer->play(system->door_sound, audio::kSpeechChannel), 0);
    install_silence_key(std::make_unique<TappedSilenceKey>());
    double took = timed([] { speak_as_character("The door closes.", "narrator"); });
    // Without the key: the 0.8 s door first, then the sentence.
    EXPECT_LT(took, sentence_seconds + 0.5);
    EXPECT_GE(took, sentence_seconds * 0.8) << "the new sentence is spoken whole";
    EXPECT_EQ(speech_channel_endings, 2);
}

TEST_F(SilenceKeyTest, OnTheServicePathStopsTheSentenceBeforeAndSilenceStopsTheNewOne) {
    use_real_time_driver();
    start_audio();
    ASSERT_TRUE(system->mixer);
    system->speech_service = std::make_unique<ToneSynthesizer>(read_file(tone_mp3()));
    system->polly_enabled = true;

    speak_as_character("The first sentence.", "narrator");
    ASSERT_TRUE(Mix_Playing(audio::kSpeechChannel));
    hold_silence_key(0, 60);
    double took = timed([] { speak_as_character("The second sentence.", "wizard"); });
    EXPECT_LT(took, 0.3) << "no wait for the 0.8 s of the first";
    EXPECT_TRUE(Mix_Playing(audio::kSpeechChannel)) << "the second has started";
    EXPECT_EQ(speech_channel_endings, 1);

    // Control pressed while nothing blocks reaches the window, which silences the voice.
    silence_speech();
    EXPECT_FALSE(Mix_Playing(audio::kSpeechChannel));
    EXPECT_EQ(speech_channel_endings, 2);
}

}  // namespace
}  // namespace glimmerfen::test
