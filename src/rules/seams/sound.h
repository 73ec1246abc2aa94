#pragma once

#include <memory>
#include <string>

namespace glimmerfen {

// Music and the two sound effects. The audio layer installs the mixer-backed implementation.
class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play_music(const std::string& track) = 0;
    virtual void stop_music() = 0;
    virtual void play_cash_sound() = 0;
    virtual void play_door_sound() = 0;
    // Takes up the stored volumes now (the music playing changes at once).
    virtual void apply_settings() {}
};

// Installs a sound implementation and hands back the one it replaces (silence when none).
std::unique_ptr<Sound> install_sound(std::unique_ptr<Sound> sound);

void play_music(const std::string& track);
void stop_music();
void play_cash_sound();
void play_door_sound();
void apply_sound_settings();

}  // namespace glimmerfen
