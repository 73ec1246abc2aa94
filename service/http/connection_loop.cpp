/*
 * Takes one accepted socket from admission to closing, on the calling thread. serve_connection
 * asks the per-address limit, opens a plain or TLS transport, and lets serve_requests run the
 * library's processor over a guarded_stream until the connection ends. The state of the current
 * connection lives on that function's stack and is reached through a thread-local pointer, which
 * is how handlers on the same thread ask for a close or read the start time. The ending value then
 * tells close_connection whether unread input must be drained first.
 */
#include "http/connection_loop.h"

#include <array>

#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

using std::chrono::steady_clock;

// After a refusal the client may still be sending the body; closing with unread bytes makes
// the kernel reset the connection, and the client would lose the answer. So the rest is read
// and dropped for a short while first.
constexpr std::chrono::milliseconds DRAIN_TIME{1000};
// Second bound beside DRAIN_TIME, so that a fast sender cannot keep the drain busy with unlimited
// data.
constexpr std::size_t DRAIN_BYTES = 16 * 1024 * 1024;

// close_requested is not reset between requests, since the first request to set it is also the
// last; request_began is overwritten for each one.
struct connection_state {
    bool close_requested = false;
    steady_clock::time_point request_began;
};

thread_local connection_state* current_connection = nullptr;

// Clears the pointer on every way out, exceptions included, so it cannot outlive the state. It
// resets to null rather than to an earlier value, so scopes must not nest on one thread.
class current_connection_scope {
  public:
    explicit current_connection_scope(connection_state& state) { current_connection = &state; }
    ~current_connection_scope() { current_connection = nullptr; }
    current_connection_scope(const current_connection_scope&) = delete;
    current_connection_scope& operator=(const current_connection_scope&) = delete;
};

enum class ending { quiet, refused };

ending serve_requests(connection_transport& transport, const connection_context& context) {
    connection_state state;
    current_connection_scope scope(state);
    guarded_stream stream(transport, context.rules.limits);
    // The library calls this once the headers are parsed, which moves the stream from the header
    // limits to the body limits.
    auto setup = [&stream](httplib::Request&) { stream.begin_body(); };
    // With 5 requests allowed, left runs from 5 to 1, and the fifth passes true for
    // close_connection.
    for (auto left = context.rules.requests_per_connection; left > 0; --left) {
        if (!stream.await_request(context.rules.idle_wait, context.stopping)) {
            return ending::quiet;
        }
        // Taken after await_request has input, so idle time between requests is not counted.
        state.request_began = steady_clock::now();
        stream.begin_headers();
        bool closed = false;
        bool answered = context.process(stream, left == 1, closed, setup);
        // Small answers wait in the stream's buffer. Without this the client would not get them
        // before the next wait, and a failed write would not yet show in broken().
        stream.flush();
        if (stream.broken() || state.close_requested) {
            return ending::refused;
        }
        if (!answered || closed) {
            return ending::quiet;
        }
    }
    return ending::quiet;
}

void drain_input(socket_t sock) {
    std::array<char, 16 * 1024> scratch;
    auto deadline = steady_clock::now() + DRAIN_TIME;
    std::size_t drained = 0;
    // The deadline is fixed before the loop, so a client trickling bytes gets one second in total,
    // not one per read.
    while (drained < DRAIN_BYTES && wait_until_ready(sock, io_wait::readable, deadline)) {
        auto got = receive_now(sock, scratch.data(), scratch.size());
        if (got == 0 || got == SOCKET_FAILED) {
            return;
        }
        drained += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

// The order matters: the goodbye needs an open socket, and the transport is gone before its socket
// is closed. After a refusal only the sending side is shut first, so the client sees the end of
// the answer while its remaining input is read.
void close_connection(socket_t sock, std::unique_ptr<connection_transport> transport, ending how) {
    if (transport) {
        transport->say_goodbye();
        transport.reset();
    }
    if (how == ending::refused) {
        shutdown_sending(sock);
        drain_input(sock);
    }
    close_socket(sock);
}

std::unique_ptr<connection_transport> open_transport(socket_t sock,
                                                     const connection_context& context) {
    // An answer leaves in several writes (headers, then body); without this each later write
    // waits for the client's delayed acknowledgement of the one before.
    set_no_delay(sock);
    if (!make_nonblocking(sock)) {
        return nullptr;
    }
    if (!context.tls) {
        return plain_transport(sock);
    }
    // One deadline covers the whole handshake; the wait for the first request starts afresh
    // afterwards.
    auto handshake_deadline = steady_clock::now() + context.rules.limits.header_time;
    return tls_transport(sock, context.tls, handshake_deadline);
}

// Keeps the count of open connections while one is served.
class counted_connection {
  public:
    explicit counted_connection(connection_counters* counted) : counted_(counted) {
        if (counted_) {
            counted_->open.add(1);
        }
    }
    ~counted_connection() {
        if (counted_) {
            counted_->open.add(-1);
        }
    }
    counted_connection(const counted_connection&) = delete;
    counted_connection& operator=(const counted_connection&) = delete;

  private:
    connection_counters* counted_;
};

}  // namespace

void serve_connection(socket_t sock, const connection_context& context) {
    auto admitted = context.peers.admit(peer_address(sock).ip);
    if (!admitted) {
        if (context.counted) {
            context.counted->refused.add();
        }
        close_socket(sock);
        return;
    }
    // Declared after admission, so refused connections are not counted as open, and destroyed
    // after the socket is closed.
    counted_connection counted(context.counted);
    auto transport = open_transport(sock, context);
    auto how = transport ? serve_requests(*transport, context) : ending::quiet;
    close_connection(sock, std::move(transport), how);
}

void close_connection_after_answer() {
    // Outside a served connection there is nothing to close, and the call does nothing.
    if (current_connection) {
        current_connection->close_requested = true;
    }
}

std::optional<std::chrono::steady_clock::time_point> current_request_began() {
    if (!current_connection) {
        return std::nullopt;
    }
    return current_connection->request_began;
}

}  // namespace glimmerfen::service
