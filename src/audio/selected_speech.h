#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rules/seams/speech.h"

namespace glimmerfen::audio {

// Speaks each sentence through the path the player chose in `speech_output`, read at every
// sentence so that a setting loaded with the cloud save takes effect at once: the game's own
// character voices, or the speech service of the player's screen reader. When that service cannot
// be reached or fails, the game voices speak instead (the failed sentence included), with one
// line in debug.log; it is tried again only when the player saves the settings.
class SelectedSpeech : public Speech {
  public:
    // Opens the screen reader's speech; throws when it cannot. Its speak() throws on failure.
    using ScreenReaderOpener = std::function<std::unique_ptr<Speech>()>;

    SelectedSpeech(std::unique_ptr<Speech> game_voices, ScreenReaderOpener open_screen_reader);
    ~SelectedSpeech() override;

    void speak(const std::string& text, const std::string& character) override;
    void silence() override;
    // Opens the screen reader's speech now when it is chosen (even after a failure), or lets it
    // go when the game voices are chosen.
    void apply_settings() override;

  private:
    // The screen reader's speech, opened on first use; nullptr once it has failed.
    Speech* screen_reader();
    void give_up_screen_reader(const std::string& reason);

    std::unique_ptr<Speech> game_voices_;
    ScreenReaderOpener open_screen_reader_;
    std::unique_ptr<Speech> screen_reader_;
    bool screen_reader_failed_ = false;
};

}  // namespace glimmerfen::audio
