#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_system.h"
#include "audio/sentence_queue.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

// Speaks each sentence in its character's voice: from the speech service when it is enabled,
// else (or when that fails) with the local engine. Sentences never cut each other off: each
// waits for the speech channel before it starts. Only the player's silence key stops one early.
//
// By default the window waits while a sentence is synthesised and spoken. When the player
// chooses to keep playing while the game speaks, sentences are queued and spoken in the same
// order on the audio side's own thread, and the window goes on answering keys.
class CharacterSpeech : public Speech {
  public:
    explicit CharacterSpeech(std::shared_ptr<AudioSystem> system);
    ~CharacterSpeech() override;
    void speak(const std::string& text, const std::string& character) override;
    // Stops the sentence on the speech channel; a caller waiting for it goes on at once, and a
    // queued sentence after it starts.
    void silence() override;

  private:
    // What a sentence needs from the game's record, read when the game speaks it: a queued
    // sentence is spoken on another thread, which must not read the record.
    struct Plan {
        std::string text;
        std::string character;
        std::optional<SynthesisRequest> online;  // none: the local engine speaks it
        std::string online_failure;              // why the service could not be asked
        std::optional<std::size_t> local_voice;  // none: the engine keeps its current voice
        int rate = 0;
        double volume = 1.0;
    };
    // How a sentence waits: the window's own wait polls the silence key and the game's clock;
    // the queue's thread only sleeps, since the key reaches it through silence().
    struct Waits {
        std::function<bool()> cut_short;
        std::function<void(double seconds)> pause;
    };

    Plan plan(const std::string& text, const std::string& character) const;
    void say(const Plan& plan, const Waits& waits, Chunk& kept);
    // Returns once the sentence has started; throws on any failure.
    void say_online(const Plan& plan, const Waits& waits, Chunk& kept);
    // Returns once the sentence has been spoken; never throws.
    void say_locally(const Plan& plan, const Waits& waits, Chunk& kept);
    void play_local_sentence(const Plan& plan, const Waits& waits, Chunk& kept);
    void start_sentence(Chunk sentence, double volume, Chunk& kept);
    // Sentences queued before the player chose to wait are spoken before the next one.
    void wait_for_queue(const Waits& waits);
    bool silenced(const Waits& waits) const;

    std::shared_ptr<AudioSystem> system_;
    Chunk sentence_;         // the sentence last started by the window, kept alive while it plays
    Chunk queued_sentence_;  // likewise, of the queue's thread
    // Last, so that it ends before what its thread uses.
    std::unique_ptr<SentenceQueue> queue_;
};

}  // namespace glimmerfen::audio
