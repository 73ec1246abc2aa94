#include "rules/speech.h"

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

std::unique_ptr<Speech>& installed_speech() {
    static std::unique_ptr<Speech> speech = std::make_unique<ConsoleSpeech>();
    return speech;
}

}  // namespace

std::unique_ptr<Speech> install_speech(std::unique_ptr<Speech> speech) {
    if (!speech) {
        speech = std::make_unique<ConsoleSpeech>();
    }
    installed_speech().swap(speech);
    return speech;
}

void speak_as_character(const std::string& text, const std::string& character) {
    installed_speech()->speak(text, character);
}

}  // namespace glimmerfen
