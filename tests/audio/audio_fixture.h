#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/character_speech.h"
#include "audio/mixer_sound.h"
#include "rules_fixture.h"

namespace glimmerfen::test {

// A clock that really waits, and tells the test each time the game pauses.
class ObservedClock : public Clock {
  public:
    double now_seconds() override;
    void pause(double seconds) override;
    std::vector<double> pauses;
    std::function<void()> on_pause;
};

// A speech service that lets the test look at the game just before each synthesis.
class ObservedSynthesizer : public audio::SpeechSynthesizer {
  public:
    ObservedSynthesizer(std::unique_ptr<audio::SpeechSynthesizer> inner,
                        std::function<void()> before)
        : inner_(std::move(inner)), before_(std::move(before)) {}
    std::string synthesize(const audio::SynthesisRequest& request) override {
        before_();
        return inner_->synthesize(request);
    }

  private:
    std::unique_ptr<audio::SpeechSynthesizer> inner_;
    std::function<void()> before_;
};

// Counts what reaches the audio device after mixing.
struct OutputMeter {
    std::atomic<long> frames{0};
    std::atomic<long> loud_frames{0};
    double loud_seconds() const;
};

// Real SDL2_mixer and espeak-ng on SDL's disk driver writing to /dev/null (as fast as the
// machine runs) unless a test asks for the real-time dummy driver; a working folder with a Sounds
// folder of effects and one of music tracks.
class AudioTest : public RulesTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the audio start-up and installs its speech and sound into the seams.
    void start_audio();
    // Closes the device and unhooks the test's meters, so a test can start audio again.
    void stop_audio();
    void use_real_time_driver();

    // debug.log without the time stamps.
    std::vector<std::string> log_messages() const;
    bool logged(const std::string& message) const;
    std::string whole_log() const;

    // Copies the test tone under an effect or track name.
    void add_effect(const std::string& file_name);
    void add_track(const std::string& file_name);
    void write_config(const std::string& json);

    std::filesystem::path effects_folder() const { return work_dir() / "Sounds"; }
    std::filesystem::path music_folder() const { return work_dir() / "music"; }
    static std::filesystem::path tone_mp3();

    std::shared_ptr<audio::AudioSystem> system;
    ObservedClock* observed_clock = nullptr;
    OutputMeter meter;
    std::atomic<int> speech_channel_endings{0};
};

}  // namespace glimmerfen::test
