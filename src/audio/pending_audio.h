#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/seams/sound.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

// Speech while the audio is still starting: sentences wait, in order, to be spoken once it is up.
class PendingSpeech : public Speech {
  public:
    struct Sentence {
        std::string text;
        std::string character;
    };
    void speak(const std::string& text, const std::string& character) override {
        waiting_.push_back({text, character});
    }
    // The silence key silences what would have been said by now as well.
    void silence() override { waiting_.clear(); }
    void apply_settings() override { settings_changed_ = true; }
    std::vector<Sentence> take() { return std::exchange(waiting_, {}); }
    bool settings_changed() const { return settings_changed_; }

  private:
    std::vector<Sentence> waiting_;
    bool settings_changed_ = false;
};

// Sound while the audio is still starting: the music last asked for waits to play; an effect has
// had its moment by the time the audio is up, and is let go.
class PendingSound : public Sound {
  public:
    void play_music(const std::string& track) override { music_ = track; }
    void stop_music() override { music_.reset(); }
    void play_cash_sound() override {}
    void play_door_sound() override {}
    void apply_settings() override { settings_changed_ = true; }
    const std::optional<std::string>& music() const { return music_; }
    bool settings_changed() const { return settings_changed_; }

  private:
    std::optional<std::string> music_;
    bool settings_changed_ = false;
};

}  // namespace glimmerfen::audio
