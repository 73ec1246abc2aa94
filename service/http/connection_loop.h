#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include <httplib.h>

#include "http/guarded_stream.h"
#include "http/peer_connection_limit.h"
#include "metrics/counter.h"

namespace glimmerfen::service {

struct connection_rules {
    request_limits limits;
    // How long a connection may wait for its first request, and idle between requests.
    std::chrono::milliseconds idle_wait{5000};
    std::size_t requests_per_connection = 5;
};

// The library's own request handling: reads one request from the stream and answers it.
using request_processor =
    std::function<bool(httplib::Stream& stream, bool close_connection, bool& connection_closed,
                       const std::function<void(httplib::Request&)>& setup_request)>;

struct connection_context {
    const connection_rules& rules;
    peer_connection_limit& peers;
    request_processor process;
    std::function<bool()> stopping;
    SSL_CTX* tls = nullptr;                  // null for plain HTTP
    connection_counters* counted = nullptr;  // null: not counted
};

// Serves one accepted connection to its end and closes the socket. A client address that
// already holds its share of connections is closed on at once.
void serve_connection(socket_t sock, const connection_context& context);

// From a request handler: the connection ends after this answer, since the body of the
// request may still be unread on it.
void close_connection_after_answer();

// From a request handler or the server's logger: when the request being answered on this thread
// sent its first byte; nothing outside a connection served by serve_connection.
std::optional<std::chrono::steady_clock::time_point> current_request_began();

}  // namespace glimmerfen::service
