/*
 * Sends each sentence to the screen reader or to the game voices. speak() reads the setting, gets
 * the reader from screen_reader(), and turns to the game voices when there is none or it throws. A
 * failure drops the reader and sets a flag that blocks reopening until apply_settings() clears it,
 * so a dead service is not tried again at every sentence.
 */
#include "audio/selected_speech.h"

#include <exception>
#include <stdexcept>

#include "audio/speech_lost.h"
#include "rules/state/audio_settings.h"
#include "rules/support/debug_log.h"

namespace glimmerfen::audio {

SelectedSpeech::SelectedSpeech(std::unique_ptr<Speech> game_voices,
                               ScreenReaderOpener open_screen_reader)
    : game_voices_(std::move(game_voices)), open_screen_reader_(std::move(open_screen_reader)) {}

SelectedSpeech::~SelectedSpeech() = default;

void SelectedSpeech::speak(const std::string& text, const std::string& character) {
    if (read_audio_settings().screen_reader()) {
        if (Speech* speech = screen_reader()) {
            try {
                speech->speak(text, character);
                return;
            } catch (const SpeechLost& failure) {
                // The sentences it took but never spoke come first, this one among them.
                give_up_screen_reader(failure.what());
                // If A and B were still waiting when C failed, the list is A, B, C and they are
                // spoken in that order.
                for (const auto& each : failure.unspoken()) {
                    game_voices_->speak(each.text, each.character);
                }
                // A filled list already held this sentence, and going on would say it twice. An
                // empty one named nothing, so the sentence falls through to the game voices below.
                if (!failure.unspoken().empty()) {
                    return;
                }
            } catch (const std::exception& failure) {
                give_up_screen_reader(failure.what());
            }
        }
    }
    game_voices_->speak(text, character);
}

void SelectedSpeech::silence() {
    // Looks at the pointer and not screen_reader(), so that silencing never opens the service.
    // Both paths are silenced, since the game voices may still be repeating what the reader lost.
    if (screen_reader_) {
        screen_reader_->silence();
    }
    game_voices_->silence();
}

void SelectedSpeech::apply_settings() {
    // Cleared first, or screen_reader() below would give nullptr without trying.
    screen_reader_failed_ = false;
    if (read_audio_settings().screen_reader()) {
        screen_reader();
    } else {
        screen_reader_.reset();
    }
}

Speech* SelectedSpeech::screen_reader() {
    if (!screen_reader_ && !screen_reader_failed_) {
        try {
            if (!open_screen_reader_) {
                throw std::runtime_error("this system has no screen reader speech");
            }
            screen_reader_ = open_screen_reader_();
        } catch (const std::exception& failure) {
            give_up_screen_reader(failure.what());
        }
    }
    // Empty after a failure, now or earlier, which sends speak() to the game voices.
    return screen_reader_.get();
}

void SelectedSpeech::give_up_screen_reader(const std::string& reason) {
    debug_log("Screen reader speech failed, the game voices speak instead: " + reason);
    screen_reader_.reset();
    screen_reader_failed_ = true;
}

}  // namespace glimmerfen::audio
