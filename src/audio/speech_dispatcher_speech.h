#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/speech_lost.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

class SpeechDispatcherError : public SpeechLost {
  public:
    using SpeechLost::SpeechLost;
};

// Speaks through speech-dispatcher, the service the player's screen reader speaks through, in
// the player's own voices: the narrator in the first male or female voice (by `player_voice`),
// every other character in the second voice of its speech-service voice's sex. Rate and volume
// follow the stored settings.
//
// The screen reader answers the player's keys first: the game's sentences go at priority
// "text", below the screen reader's "message", so that its answer cuts off the game's sentence
// being spoken and goes before those waiting (the cut sentence stays in the speech history).
// Sentences of priority "text" also cut each other off, so the game hands the service one at a
// time and keeps the rest in order here; speak() never waits for a sentence to be spoken.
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

    // Throws SpeechDispatcherError, carrying this sentence and every one taken but not handed
    // to the service, once the service refuses a sentence or has gone away.
    void speak(const std::string& text, const std::string& character) override;
    // Stops the sentence being spoken and drops the game's sentences still waiting, as a screen
    // reader's own silence key does.
    void silence() override;

  private:
    struct Connection;

    // A sentence with the voice settings read when the game spoke it: the sender runs on a
    // thread of its own, which must not read the game's record.
    struct Sentence {
        QueuedSentence words;
        int voice_type = 0;
        int rate = 0;
        int volume = 0;
    };

    explicit SpeechDispatcherSpeech(std::unique_ptr<Connection> connection);
    Sentence prepare(const std::string& text, const std::string& character) const;
    // Hands one sentence to the service unless a silence came after it was taken from the
    // queue; throws SpeechDispatcherError.
    void send(const Sentence& sentence, std::uint64_t silences);
    // The service's notice that a message ended or was cancelled.
    void message_ended(int message);
    // The sender thread: hands on the next waiting sentence whenever the one before has ended.
    void run_sender();
    // Marks a sentence as handed to the service, under lock_; returns the silences so far.
    std::uint64_t begin_speaking();
    void fail(const std::string& reason);
    std::vector<QueuedSentence> take_unspoken();

    std::unique_ptr<Connection> connection_;

    // Orders the calls that hand a sentence over against silence(), so that a sentence taken
    // from the queue before a silence is cut off by it, not spoken after it.
    std::mutex send_lock_;
    std::mutex lock_;  // the state below
    std::condition_variable changed_;
    std::deque<Sentence> waiting_;
    bool speaking_ = false;         // a sentence is with the service and has not ended
    std::optional<int> in_flight_;  // its message id, once the service has given one
    std::vector<int> ended_early_;  // ends reported before their id was known here
    std::optional<std::string> failure_;
    std::uint64_t silences_ = 0;
    bool stopping_ = false;
    std::thread sender_;
};

}  // namespace glimmerfen::audio
