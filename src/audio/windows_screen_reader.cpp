/*
 * Tries several ways to reach a screen reader, one after another, and hands the caller the first
 * speech object that opens. An exception from one way is the signal to try the next.
 */
#include "audio/windows_screen_reader.h"

#include <exception>
#include <stdexcept>

#include "audio/jaws_speech.h"
#include "audio/nvda_speech.h"
#include "audio/uia_notification_speech.h"

namespace glimmerfen::audio {

std::unique_ptr<Speech> open_first_screen_reader(const std::vector<ScreenReaderPath>& paths) {
    std::string failures;
    for (const auto& path : paths) {
        try {
            return path.open();
        } catch (const std::exception& failure) {
            // The reasons are kept for the final error, separated by semicolons. Only exceptions
            // derived from std::exception move on to the next path; anything else leaves the
            // function.
            failures += (failures.empty() ? "" : "; ") + path.name + ": " + failure.what();
        }
    }
    throw std::runtime_error("no screen reader answered (" + failures + ")");
}

std::unique_ptr<Speech> open_windows_screen_reader() {
    return open_first_screen_reader({
        {"NVDA", [] { return std::unique_ptr<Speech>(NvdaSpeech::open()); }},
        {"JAWS", [] { return std::unique_ptr<Speech>(JawsSpeech::open()); }},
        {"UI Automation", [] { return std::unique_ptr<Speech>(UiaNotificationSpeech::open()); }},
    });
}

}  // namespace glimmerfen::audio
