/*
 * Posts a sentence as JSON to the speech service through libcurl and returns the MP3 body. The
 * client keeps one easy handle, which synthesize() resets and reuses, so calls on one client must
 * not overlap. A transport error, a status other than 200 and an empty body all end in
 * SynthesisError. setup_polly_voices() builds the client from the config file and turns an
 * exception into a log line and a null pointer.
 */
#include "audio/speech_service_client.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "rules/support/config_file.h"
#include "rules/support/debug_log.h"

namespace glimmerfen::audio {

namespace {

constexpr long kTimeoutSeconds = 10;
constexpr std::size_t kLongestQuotedMessage = 200;

// libcurl may deliver the body in several pieces, so each is appended. Returning any other count
// than it passed in would make it abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

CURL* handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// The service explains a refusal in a JSON "message" (or "Message"); anything else is quoted
// briefly.
std::string refusal_text(long status, const std::string& body) {
    std::string message;
    // With exceptions off, a body that is not JSON gives a discarded value, which is not an
    // object, so the raw body is quoted. An object without a text message leaves only the status:
    // "speech service answered HTTP 503".
    auto answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object()) {
        for (const char* key : {"message", "Message"}) {
            if (answer.contains(key) && answer[key].is_string()) {
                message = answer[key].get<std::string>();
                break;
            }
        }
    } else {
        message = body;
    }
    if (message.size() > kLongestQuotedMessage) {
        message = message.substr(0, kLongestQuotedMessage) + "...";
    }
    return "speech service answered HTTP " + std::to_string(status) +
           (message.empty() ? "" : ": " + message);
}

}  // namespace

SpeechServiceClient::SpeechServiceClient(SpeechServiceSettings settings)
    : settings_(std::move(settings)), curl_(nullptr) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_ = curl_easy_init();
    if (!curl_) {
        // The destructor does not run when the constructor throws, so the global start is undone
        // here.
        curl_global_cleanup();
        throw SynthesisError("libcurl could not start");
    }
}

SpeechServiceClient::~SpeechServiceClient() {
    curl_easy_cleanup(handle(curl_));
    curl_global_cleanup();
}

std::string SpeechServiceClient::synthesize(const SynthesisRequest& request) {
    nlohmann::ordered_json input{{"Text", request.text},
                                 {"OutputFormat", "mp3"},
                                 {"VoiceId", request.voice_id},
                                 {"Engine", request.engine}};
    const std::string payload = input.dump();
    const std::string url = settings_.endpoint + "/v1/speech";
    // For region us-east-1 this is "aws:amz:us-east-1:polly". Naming region and service spares
    // libcurl from deriving them from the host name, which the settings can change.
    const std::string signing = "aws:amz:" + settings_.region + ":polly";

    CURL* curl = handle(curl_);
    // Drops the last call's options, which point at locals that are gone, but keeps open
    // connections.
    curl_easy_reset(curl);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string body;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl does not copy the payload or the header list, so both must live until the transfer
    // ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, signing.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.access_key_id.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.secret_access_key.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);

    if (result != CURLE_OK) {
        // The buffer starts zeroed, so an empty one means libcurl wrote no detail and its general
        // text for the code is used.
        std::string reason = error_buffer[0] ? error_buffer : curl_easy_strerror(result);
        throw SynthesisError(without_credentials("speech request failed: " + reason, settings_));
    }
    if (status != 200) {
        throw SynthesisError(without_credentials(refusal_text(status, body), settings_));
    }
    if (body.empty()) {
        throw SynthesisError("speech service sent no audio");
    }
    return body;
}

std::unique_ptr<SpeechSynthesizer> setup_polly_voices() {
    try {
        auto settings = read_speech_service_settings(config_file_path());
        if (!settings) {
            return nullptr;
        }
        auto client = std::make_unique<SpeechServiceClient>(*settings);
        debug_log("AWS Polly configured");
        return client;
    } catch (const std::exception& failure) {
        debug_log(std::string("Polly setup error: ") + failure.what());
        return nullptr;
    }
}

}  // namespace glimmerfen::audio
