/*
 * Forwards music and effect calls to the installed Sound, with a silent default so that rules can
 * request sounds when no audio is set up.
 */
#include "rules/seams/sound.h"

#include "rules/seams/seam.h"

namespace glimmerfen {

namespace {

class Silence : public Sound {
  public:
    void play_music(const std::string&) override {}
    void stop_music() override {}
    void play_cash_sound() override {}
    void play_door_sound() override {}
};

Seam<Sound, Silence>& installed_sound() {
    static Seam<Sound, Silence> seam;
    return seam;
}

}  // namespace

std::unique_ptr<Sound> install_sound(std::unique_ptr<Sound> sound) {
    return installed_sound().install(std::move(sound));
}

void play_music(const std::string& track) {
    installed_sound().get().play_music(track);
}
void stop_music() {
    installed_sound().get().stop_music();
}
void play_cash_sound() {
    installed_sound().get().play_cash_sound();
}
void play_door_sound() {
    installed_sound().get().play_door_sound();
}
// Silence does not override apply_settings, so under the default this call runs the version
// inherited from Sound.
void apply_sound_settings() {
    installed_sound().get().apply_settings();
}

}  // namespace glimmerfen
