#include "rules/seams/speech.h"

#include "rules/seams/clock.h"
#include "rules/seams/seam.h"
#include "rules/seams/speech_history.h"

#include <iostream>

namespace glimmerfen {

namespace {

// Without an audio layer the game still tells the player everything, in text.
class ConsoleSpeech : public Speech {
  public:
    void speak(const std::string& text, const std::string& character) override {
        std::cout << '[' << character << "] " << text << std::endl;
    }
};

Seam<Speech, ConsoleSpeech>& installed_speech() {
    static Seam<Speech, ConsoleSpeech> seam;
    return seam;
}

}  // namespace

std::unique_ptr<Speech> install_speech(std::unique_ptr<Speech> speech) {
    return installed_speech().install(std::move(speech));
}

// Recorded here, not by each voice, so the history holds what every voice spoke.
void speak_as_character(const std::string& text, const std::string& character) {
    speech_history().record({now_seconds(), character, text});
    installed_speech().get().speak(text, character);
}

void speak_again(const std::string& text, const std::string& character) {
    installed_speech().get().speak(text, character);
}

void silence_speech() {
    installed_speech().get().silence();
}

void apply_speech_settings() {
    installed_speech().get().apply_settings();
}

}  // namespace glimmerfen
