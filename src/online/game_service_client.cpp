/*
 * Sends one JSON request to the game service and hands back the status and raw body without
 * judging either. Callers check the status themselves and use reply_object when they need the body
 * as a JSON object. A traced call logs its steps along the way.
 */
#include "online/game_service_client.h"

#include <stdexcept>
#include <utility>

#include "online/http_client.h"
#include "online/service_settings.h"
#include "rules/support/debug_log.h"

namespace glimmerfen {

GameServiceClient::GameServiceClient(std::string base_url) : base_url_(std::move(base_url)) {}

std::string GameServiceClient::url_of(const std::string& path) const {
    return service_url(base_url_, path);
}

ServiceReply GameServiceClient::call(const std::string& method, const std::string& path,
                                     const std::optional<Json>& data,
                                     const std::string& bearer_token, Trace trace) const {
    const bool traced = trace == Trace::on;
    HttpRequest request;
    request.method = method;
    request.url = url_of(path);
    request.bearer_token = bearer_token;
    request.timeout_ms = GAME_SERVICE_TIMEOUT_MS;
    if (traced) {
        trace_service_call("API REQUEST: " + method + " " + request.url);
    }
    if (data) {
        request.body = data->dump();
        if (traced) {
            trace_service_call("REQUEST DATA: " + data->dump(2));
        }
    } else if (method == "POST") {
        request.body = "{}";
    }
    try {
        HttpReply reply = send_http_request(request);
        if (traced) {
            trace_service_call("RESPONSE: Status " + std::to_string(reply.status));
        }
        return {reply.status, std::move(reply.body)};
    } catch (const HttpError& failure) {
        if (traced) {
            trace_service_call(std::string("NETWORK ERROR: ") + failure.what());
        }
        // Tracing only notes the failure; the caller still has to handle the same exception.
        throw;
    }
}

Json reply_object(const std::string& body) {
    Json answer = Json::parse(body);
    // Valid JSON is not enough: "[]" or "5" parses but is refused here, so callers can look up
    // keys straight away.
    if (!answer.is_object()) {
        throw std::runtime_error("the reply is not a JSON object");
    }
    return answer;
}

}  // namespace glimmerfen
