#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerfen::audio {

class LocalVoiceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Speech as 16-bit mono samples.
struct Pcm {
    std::vector<std::int16_t> samples;
    int sample_rate = 0;
    double seconds() const;
};

// The local text-to-speech engine: espeak-ng (on Windows the system's SAPI voices), used as a
// library that hands back samples, so that speech plays through the game's own mixer and needs no
// sound server of its own.
class LocalVoice {
  public:
    // Starts espeak-ng at a rate of 150 and a volume of 0.8; throws LocalVoiceError when its
    // data cannot be found (on Windows: when SAPI has no voice installed).
    static std::unique_ptr<LocalVoice> start();
    ~LocalVoice();
    LocalVoice(const LocalVoice&) = delete;
    LocalVoice& operator=(const LocalVoice&) = delete;

    // Voice names for select(), first a male and second a female English voice (see
    // local_voice.cpp for how the list is ordered).
    const std::vector<std::string>& voices() const { return voices_; }
    void select(const std::string& voice_name);
    // Speaking rate in words per minute.
    void set_rate(int words_per_minute);
    Pcm synthesize(std::string_view text) const;

    // What the engine keeps besides the sample rate and the voices (SAPI's chosen voice and rate).
    struct Engine;

  private:
    LocalVoice(int sample_rate, std::vector<std::string> voices,
               std::unique_ptr<Engine> engine = nullptr);
    int sample_rate_;
    std::vector<std::string> voices_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace glimmerfen::audio
