/*
 * Keeps one process-wide sound player and forwards the free functions to it. A silent player is
 * there from the first use, and installing null puts a silent one back, so the forwarding calls
 * need no null check.
 */
#include "rules/sound.h"

namespace glimmerfen {

namespace {

class Silence : public Sound {
  public:
    void play_music(const std::string&) override {}
    void stop_music() override {}
    void play_cash_sound() override {}
    void play_door_sound() override {}
};

std::unique_ptr<Sound>& installed_sound() {
    static std::unique_ptr<Sound> sound = std::make_unique<Silence>();
    return sound;
}

}  // namespace

std::unique_ptr<Sound> install_sound(std::unique_ptr<Sound> sound) {
    if (!sound) {
        sound = std::make_unique<Silence>();
    }
    // After the swap the parameter holds the previous player, which the caller receives and may
    // install again later.
    installed_sound().swap(sound);
    return sound;
}

void play_music(const std::string& track) {
    installed_sound()->play_music(track);
}
void stop_music() {
    installed_sound()->stop_music();
}
void play_cash_sound() {
    installed_sound()->play_cash_sound();
}
void play_door_sound() {
    installed_sound()->play_door_sound();
}

}  // namespace glimmerfen
