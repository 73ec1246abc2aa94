#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "rules/speech.h"

namespace glimmerfen::audio {

class SpeechDispatcherError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Speaks through speech-dispatcher, the service the player's screen reader speaks through, in
// the player's own voices: the narrator in the first male or female voice (by `player_voice`),
// every other character in the second voice of its speech-service voice's sex. Sentences queue
// in the service in the order they were given; speak() returns as soon as the service has taken
// one and never waits for it to be spoken. Rate and volume follow the stored settings.
class SpeechDispatcherSpeech : public Speech {
  public:
    // Connects to the service at its usual address (SPEECHD_ADDRESS when set, else the user's
    // own socket, starting the service when it is installed but not running), or at the given
    // socket. Throws SpeechDispatcherError when no connection opens.
    static std::unique_ptr<SpeechDispatcherSpeech> open(
        const std::optional<std::filesystem::path>& socket = std::nullopt);
    ~SpeechDispatcherSpeech() override;
    SpeechDispatcherSpeech(const SpeechDispatcherSpeech&) = delete;
    SpeechDispatcherSpeech& operator=(const SpeechDispatcherSpeech&) = delete;

    // Throws SpeechDispatcherError when the service refuses the sentence or has gone away.
    void speak(const std::string& text, const std::string& character) override;
    // Stops the sentence being spoken and drops the game's sentences still waiting, as a screen
    // reader's own silence key does.
    void silence() override;

  private:
    struct Connection;
    explicit SpeechDispatcherSpeech(std::unique_ptr<Connection> connection);
    void follow_settings();

    std::unique_ptr<Connection> connection_;
};

}  // namespace glimmerfen::audio
