#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace glimmerfen::audio {

// Where and as whom the game asks the speech service for sentences.
struct SpeechServiceSettings {
    std::string access_key_id;
    std::string secret_access_key;
    std::string region;
    // Base URL without a trailing slash, e.g. "https://polly.us-east-1.amazonaws.com".
    std::string endpoint;
};

// nullopt when the file is absent or lacks either credential. The endpoint is, in order of
// precedence, $SPEECH_SERVICE_URL, the file's `speech_service_url`, or the regional service.
// Throws std::runtime_error when the file cannot be read or is not a JSON object; the error text
// never quotes the file, which holds the secret.
std::optional<SpeechServiceSettings> read_speech_service_settings(
    const std::filesystem::path& config_file);

// The text with both credentials blotted out, for anything that may be logged or shown.
std::string without_credentials(std::string text, const SpeechServiceSettings& settings);

}  // namespace glimmerfen::audio
