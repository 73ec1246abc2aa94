#pragma once

#include <memory>
#include <string>

#include "audio/speech_lost.h"
#include "rules/seams/speech.h"

namespace glimmerfen::audio {

class NvdaError : public SpeechLost {
  public:
    using SpeechLost::SpeechLost;
};

// Speech through NVDA, the screen reader most Windows players who play by ear run all day, at
// the rate and in the voice they chose: through NVDA's own controller interface (local RPC; the
// client stub widl makes from nvda_controller.idl), so that no DLL of NVDA's ships with the game.
// Each sentence also goes to the braille display when `braille` is on. NVDA queues what it is
// given; a sentence interrupts nothing, and the player's own keys interrupt NVDA as always.
class NvdaSpeech : public Speech {
  public:
    // NVDA's endpoint for this process's session and desktop, as NVDA names it.
    static std::wstring default_endpoint();
    // Binds to NVDA at the endpoint and asks whether it runs; throws NvdaError when it does not
    // answer.
    static std::unique_ptr<NvdaSpeech> open(const std::wstring& endpoint = default_endpoint());
    ~NvdaSpeech() override;
    NvdaSpeech(const NvdaSpeech&) = delete;
    NvdaSpeech& operator=(const NvdaSpeech&) = delete;

    // Throws NvdaError, carrying the sentence, when NVDA no longer takes it.
    void speak(const std::string& text, const std::string& character) override;
    void silence() override;

  private:
    explicit NvdaSpeech(void* binding);
    void* binding_;
};

}  // namespace glimmerfen::audio
