#include "audio/speech_service_settings.h"

#include <cstdlib>
#include <stdexcept>

#include "rules/config_file.h"

namespace glimmerfen::audio {

namespace {

constexpr const char* kDefaultRegion = "us-east-1";

std::string text_setting(const Json& config, const char* key) {
    auto entry = config.find(key);
    if (entry == config.end() || entry->is_null()) {
        return "";
    }
    if (!entry->is_string()) {
        throw std::runtime_error(std::string("config.json: ") + key + " is not a text");
    }
    return entry->get<std::string>();
}

std::string endpoint_for(const Json& config, const std::string& region) {
    if (const char* env = std::getenv("SPEECH_SERVICE_URL"); env && *env) {
        return without_trailing_slashes(env);
    }
    if (auto url = text_setting(config, "speech_service_url"); !url.empty()) {
        return without_trailing_slashes(url);
    }
    return "https://polly." + region + ".amazonaws.com";
}

void replace_all(std::string& text, const std::string& secret) {
    if (secret.empty()) {
        return;
    }
    const std::string blot = "***";
    // Searching on past the blot: a credential of asterisks would otherwise be found in its own
    // blot for ever.
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + blot.size())) {
        text.replace(at, secret.size(), blot);
    }
}

}  // namespace

std::optional<SpeechServiceSettings> read_speech_service_settings(
    const std::filesystem::path& config_file) {
    std::error_code error;
    if (!std::filesystem::exists(config_file, error)) {
        return std::nullopt;
    }
    auto config = read_config_file(config_file);
    SpeechServiceSettings settings;
    settings.access_key_id = text_setting(config, "aws_access_key_id");
    settings.secret_access_key = text_setting(config, "aws_secret_access_key");
    if (settings.access_key_id.empty() || settings.secret_access_key.empty()) {
        return std::nullopt;
    }
    settings.region = text_setting(config, "aws_region");
    if (settings.region.empty()) {
        settings.region = kDefaultRegion;
    }
    settings.endpoint = endpoint_for(config, settings.region);
    return settings;
}

std::string without_credentials(std::string text, const SpeechServiceSettings& settings) {
    replace_all(text, settings.secret_access_key);
    replace_all(text, settings.access_key_id);
    return text;
}

}  // namespace glimmerfen::audio
