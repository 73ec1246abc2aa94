#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glimmerfen {

// A call that never got an answer: refused connection, time-out, unreadable address.
class HttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::optional<std::string> body;  // sent as application/json with a POST
    std::string bearer_token;         // no Authorization header when empty
    long timeout_ms = 10'000;
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// One blocking HTTP exchange; any status is a reply, only a failure to get one throws HttpError.
HttpReply send_http_request(const HttpRequest& request);

// Percent-encodes everything but the unreserved characters, for query values.
std::string percent_encode(std::string_view text);

}  // namespace glimmerfen
