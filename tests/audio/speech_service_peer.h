#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace glimmerfen::test {

// The stand-in speech service of tests/fixtures/node, run as a child process on 127.0.0.1. It
// checks every request's signature on its own and answers with the test tone.
class SpeechServicePeer {
  public:
    static constexpr const char* kAccessKey = "AKIDGLIMMERFENTEST01";
    static constexpr const char* kSecret = "glimmerfen/test+secret/0123456789abcdefXYZ";
    static constexpr const char* kRegion = "eu-west-1";

    // Starts the server and waits until it listens; empty error() when it did.
    SpeechServicePeer();
    ~SpeechServicePeer();
    SpeechServicePeer(const SpeechServicePeer&) = delete;
    SpeechServicePeer& operator=(const SpeechServicePeer&) = delete;

    const std::string& error() const { return error_; }
    std::string url() const;

    // The SynthesizeSpeech bodies received, oldest first.
    nlohmann::json requests() const;
    void reset() const;
    // {"status": 500} or {"delay_ms": N}; see speech_service.js.
    void set_mode(const nlohmann::json& mode) const;

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int stdin_pipe_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace glimmerfen::test
