/*
 * Reads the credentials, region and endpoint from the config file, and strips the credentials from
 * text. The region is settled before the endpoint, because the default endpoint is built from it.
 */
#include "audio/speech_service_settings.h"

#include <utility>

#include "rules/support/config_file.h"

namespace glimmerfen::audio {

namespace {

constexpr const char* kDefaultRegion = "us-east-1";

}  // namespace

std::optional<SpeechServiceSettings> read_speech_service_settings(
    const std::filesystem::path& config_file) {
    // With an error code exists() reports failure instead of throwing, so a path that cannot be
    // examined counts as absent.
    std::error_code error;
    if (!std::filesystem::exists(config_file, error)) {
        return std::nullopt;
    }
    auto config = read_config_file(config_file);
    SpeechServiceSettings settings;
    settings.access_key_id = config_text(config, "aws_access_key_id");
    settings.secret_access_key = config_text(config, "aws_secret_access_key");
    if (settings.access_key_id.empty() || settings.secret_access_key.empty()) {
        return std::nullopt;
    }
    settings.region = config_text(config, "aws_region");
    // An absent or empty region becomes us-east-1, which then also goes into the default host name
    // below.
    if (settings.region.empty()) {
        settings.region = kDefaultRegion;
    }
    settings.endpoint = service_endpoint(config, "SPEECH_SERVICE_URL", "speech_service_url",
                                         "https://polly." + settings.region + ".amazonaws.com");
    return settings;
}

std::string without_credentials(std::string text, const SpeechServiceSettings& settings) {
    return without_aws_credentials(std::move(text), settings.access_key_id,
                                   settings.secret_access_key);
}

}  // namespace glimmerfen::audio
