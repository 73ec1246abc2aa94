#pragma once

#include <memory>
#include <string>

#include "audio/audio_system.h"
#include "rules/speech.h"

namespace glimmerfen::audio {

// Speaks each sentence in its character's voice: from the speech service when it is enabled,
// else (or when that fails) with the local engine. Sentences never cut each other off: each
// waits for the speech channel before it starts. Only the player's silence key stops one early.
class CharacterSpeech : public Speech {
  public:
    explicit CharacterSpeech(std::shared_ptr<AudioSystem> system);
    ~CharacterSpeech() override;
    void speak(const std::string& text, const std::string& character) override;
    // Stops the sentence on the speech channel; a caller waiting for it goes on at once.
    void silence() override;

  private:
    // Returns once the sentence has started; throws on any failure.
    void speak_online(const std::string& text, const std::string& character);
    // Returns once the sentence has been spoken; never throws.
    void speak_locally(const std::string& text, const std::string& character);
    void play_local_sentence(const std::string& text, const std::string& character);
    void start_sentence(Chunk sentence);

    std::shared_ptr<AudioSystem> system_;
    Chunk sentence_;  // the sentence last started, kept alive while it plays
};

}  // namespace glimmerfen::audio
