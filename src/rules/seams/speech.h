#pragma once

#include <memory>
#include <string>

namespace glimmerfen {

// How a sentence reaches the player's ears. The audio layer installs the real voice at start;
// tests install a recorder.
class Speech {
  public:
    virtual ~Speech() = default;
    virtual void speak(const std::string& text, const std::string& character) = 0;
    // Stops the sentence being spoken now; a voice that cannot be interrupted ignores it.
    virtual void silence() {}
    // Takes up the stored speech settings now rather than at the next sentence.
    virtual void apply_settings() {}
};

// Installs a speech implementation and hands back the one it replaces.
std::unique_ptr<Speech> install_speech(std::unique_ptr<Speech> speech);

// Speaks a sentence in a character's voice; returns once it has started (or been spoken).
void speak_as_character(const std::string& text, const std::string& character = "narrator");

// Speaks a sentence of the speech history again, without adding it to the history once more.
void speak_again(const std::string& text, const std::string& character);

// Stops the sentence the installed speech is speaking now (the silence key).
void silence_speech();

// Tells the installed speech that the player changed the speech settings.
void apply_speech_settings();

}  // namespace glimmerfen
