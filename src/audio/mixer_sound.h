#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "audio/audio_system.h"
#include "rules/seams/sound.h"

namespace glimmerfen::audio {

// The music file of a track name; names outside the table get the popping track.
std::string_view music_file_for(std::string_view track);

// Music and the two effects through the mixer. Each operation logs and swallows its own
// failures: the game goes on without the sound.
class MixerSound : public Sound {
  public:
    explicit MixerSound(std::shared_ptr<AudioSystem> system);
    void play_music(const std::string& track) override;
    void stop_music() override;
    void play_cash_sound() override;
    void play_door_sound() override;
    void apply_settings() override;

  private:
    std::shared_ptr<AudioSystem> system_;
};

}  // namespace glimmerfen::audio
