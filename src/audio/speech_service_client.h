#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "audio/speech_service_settings.h"

namespace glimmerfen::audio {

struct SynthesisRequest {
    std::string text;
    std::string voice_id;
    std::string engine;  // "neural" or "standard"
};

// A failed synthesis; the text never contains the credentials.
class SynthesisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Turns a sentence into MP3 bytes.
class SpeechSynthesizer {
  public:
    virtual ~SpeechSynthesizer() = default;
    // The whole MP3; throws SynthesisError.
    virtual std::string synthesize(const SynthesisRequest& request) = 0;
};

// The speech service's SynthesizeSpeech over HTTPS, signed with AWS Signature V4 by libcurl.
class SpeechServiceClient : public SpeechSynthesizer {
  public:
    explicit SpeechServiceClient(SpeechServiceSettings settings);
    ~SpeechServiceClient() override;
    SpeechServiceClient(const SpeechServiceClient&) = delete;
    SpeechServiceClient& operator=(const SpeechServiceClient&) = delete;

    std::string synthesize(const SynthesisRequest& request) override;

  private:
    SpeechServiceSettings settings_;
    void* curl_;  // one handle, so consecutive sentences reuse the connection
};

// The speech-service client made from config.json, or none when it is absent or lacks the
// credentials. Logs "AWS Polly configured" on success and "Polly setup error: {error}" when the
// file or the client fails.
std::unique_ptr<SpeechSynthesizer> setup_polly_voices();

}  // namespace glimmerfen::audio
