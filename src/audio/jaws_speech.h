#pragma once

#include <oaidl.h>

#include <memory>
#include <string>

#include "audio/speech_lost.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

class JawsError : public SpeechLost {
  public:
    using SpeechLost::SpeechLost;
};

// Speech through JAWS, by its automation object "FreedomSci.JawsApi": SayString queues a
// sentence (never flushing what JAWS is saying) and StopSpeech silences it. Called late-bound
// through IDispatch, so that no header or library of JAWS is needed.
class JawsSpeech : public Speech {
  public:
    // When JAWS runs, makes its automation object; throws JawsError otherwise.
    static std::unique_ptr<JawsSpeech> open();
    // Speaks through the given automation object (a test's stand-in), holding a reference.
    explicit JawsSpeech(IDispatch* api);
    ~JawsSpeech() override;
    JawsSpeech(const JawsSpeech&) = delete;
    JawsSpeech& operator=(const JawsSpeech&) = delete;

    // Throws JawsError, carrying the sentence, when JAWS does not take it.
    void speak(const std::string& text, const std::string& character) override;
    void silence() override;

  private:
    // Calls a method by name; false when it fails or answers false.
    bool invoke(const wchar_t* method, VARIANT* arguments, unsigned count);

    IDispatch* api_;
};

}  // namespace glimmerfen::audio
