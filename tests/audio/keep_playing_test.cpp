// Speech that lets the player keep playing: sentences are queued and spoken in order on the
// audio side while the window goes on.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "audio/wav_file.h"
#include "audio_fixture.h"
#include "rules/state/audio_settings.h"

namespace glimmerfen::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

// A speech service that answers each sentence with a sound of its own length, and holds the
// sentences it is told to until the test lets them through.
class ScriptedSynthesizer : public audio::SpeechSynthesizer {
  public:
    explicit ScriptedSynthesizer(audio::Mixer& mixer) : mixer_(mixer) {}

    std::string synthesize(const audio::SynthesisRequest& request) override {
        std::unique_lock guard(lock_);
        asked_.push_back(request.text);
        music_at_synthesis_.push_back(mixer_.music_volume());
        changed_.notify_all();
        if (held_.count(request.text) &&
            !changed_.wait_for(guard, kPatience, [&] { return !held_.count(request.text); })) {
            throw std::runtime_error("the test never let this sentence through");
        }
        return tone(request.text == long_text ? 60.0 : 0.2);
    }

    void hold(const std::string& text) {
        std::lock_guard guard(lock_);
        held_.insert(text);
    }
    void let_through(const std::string& text) {
        std::lock_guard guard(lock_);
        held_.erase(text);
        changed_.notify_all();
    }
    bool wait_until_asked(std::size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kPatience, [&] { return asked_.size() >= count; });
    }
    std::vector<std::string> asked() {
        std::lock_guard guard(lock_);
        return asked_;
    }
    std::vector<double> music_at_synthesis() {
        std::lock_guard guard(lock_);
        return music_at_synthesis_;
    }

    std::string long_text;

  private:
    static std::string tone(double seconds) {
        audio::Pcm pcm;
        pcm.sample_rate = 8000;
        pcm.samples.resize(static_cast<std::size_t>(seconds * pcm.sample_rate));
        for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
            pcm.samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.3));
        }
        return audio::wav_from_pcm(pcm);
    }

    audio::Mixer& mixer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<std::string> held_;
    std::vector<std::string> asked_;
    std::vector<double> music_at_synthesis_;
};

class KeepPlaying : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        use_real_time_driver();
        start_audio();
        ASSERT_TRUE(system->mixer);
        auto scripted = std::make_unique<ScriptedSynthesizer>(*system->mixer);
        service = scripted.get();
        system->speech_service = std::move(scripted);
        system->polly_enabled = true;
        game_state["while_speaking"] = WHILE_SPEAKING_KEEP_PLAYING;
    }

    // Waits, as long as need be, until the speech channel has ended `count` sounds.
    bool wait_for_endings(int count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (speech_channel_endings < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    ScriptedSynthesizer* service = nullptr;
};

TEST_F(KeepPlaying, TheCallsReturnAtOnceAndTheSentencesAreSpokenInOrder) {
    system->mixer->set_music_volume(0.6);
    service->hold("You found a treasure chest");
    speak_as_character("You found a treasure chest", "narrator");
    speak_as_character("A quest from the wizard", "wizard");
    // Both calls came back while the first sentence was still being synthesised.
    ASSERT_TRUE(service->wait_until_asked(1));
    EXPECT_EQ(service->asked(), (std::vector<std::string>{"You found a treasure chest"}));
    EXPECT_EQ(speech_channel_endings, 0);

    service->let_through("You found a treasure chest");
    ASSERT_TRUE(wait_for_endings(2));
    EXPECT_EQ(service->asked(),
              (std::vector<std::string>{"You found a treasure chest", "A quest from the wizard"}));
    // The music is lowered while each sentence is made, and back at the player's level after.
    EXPECT_EQ(service->music_at_synthesis(), (std::vector<double>{0.2, 0.2}));
    // Raised again by the queue's thread right after it starts the sentence, which may be a
    // moment after the sentence has already ended.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (system->mixer->music_volume() != 0.6 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_DOUBLE_EQ(system->mixer->music_volume(), 0.6);
}

TEST_F(KeepPlaying, TheSilenceKeySkipsTheSentenceBeingSpokenAndTheNextFollows) {
    service->long_text = "A very long speech by the fairy";
    speak_as_character(service->long_text, "fairy");
    speak_as_character("The next thing that happens", "narrator");
    ASSERT_TRUE(service->wait_until_asked(2)) << "the second is made while the first plays";
    ASSERT_TRUE(Mix_Playing(audio::kSpeechChannel));

    silence_speech();
    // Spoken through, the first would hold the channel for a minute.
    ASSERT_TRUE(wait_for_endings(2));
    EXPECT_EQ(service->asked().size(), 2u);
}

TEST_F(KeepPlaying, WaitingAgainSpeaksWhatIsQueuedFirst) {
    service->hold("Queued while playing");
    speak_as_character("Queued while playing", "narrator");
    ASSERT_TRUE(service->wait_until_asked(1));
    game_state["while_speaking"] = WHILE_SPEAKING_WAIT;
    std::thread release([this] { service->let_through("Queued while playing"); });
    speak_as_character("Spoken while the window waits", "narrator");
    release.join();
    EXPECT_EQ(service->asked(),
              (std::vector<std::string>{"Queued while playing", "Spoken while the window waits"}));
    // The window's sentence started only once the queued one had been spoken.
    EXPECT_GE(speech_channel_endings, 1);
}

}  // namespace
}  // namespace glimmerfen::test
