#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/speech_lost.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

class UiaError : public SpeechLost {
  public:
    using SpeechLost::SpeechLost;
};

// Speech for Narrator and any other screen reader that reads UI Automation notifications: each
// sentence is raised as a notification on the game's active window, queued after the ones before
// it. UiaRaiseNotificationEvent is looked up at run time: Windows before 10 1709, and Wine, may
// lack it.
class UiaNotificationSpeech : public Speech {
  public:
    // Raises one notification; false when it could not.
    using Raiser = std::function<bool(const std::wstring& text)>;

    // When the system says a screen reader is on and the notification can be raised; throws
    // UiaError otherwise.
    static std::unique_ptr<UiaNotificationSpeech> open();
    explicit UiaNotificationSpeech(Raiser raise) : raise_(std::move(raise)) {}

    // Throws UiaError, carrying the sentence, when the notification could not be raised.
    void speak(const std::string& text, const std::string& character) override;
    // A notification cannot be taken back; Narrator's own Control key silences it.
    void silence() override {}

  private:
    Raiser raise_;
};

}  // namespace glimmerfen::audio
