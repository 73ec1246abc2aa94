#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <httplib.h>

#include "http/tls_context.h"

namespace glimmerfen::service {

using steady_time = std::chrono::steady_clock::time_point;

// What a read or a write waits for before it can go on.
enum class io_wait { none, readable, writable };

struct io_result {
    // Bytes moved; 0 at the end of the stream, negative on failure. Meaningful when `wait` is none.
    ssize_t bytes = 0;
    io_wait wait = io_wait::none;
};

inline io_result moved_bytes(ssize_t bytes) {
    return {bytes, io_wait::none};
}

inline io_result must_wait(io_wait wait) {
    return {0, wait};
}

// Moves the bytes of one connection without ever blocking: plain TCP, or TLS over it. The
// caller waits on the socket between calls, so every wait has a deadline of the caller's choice.
class connection_transport {
  public:
    explicit connection_transport(socket_t sock) : sock_(sock) {}
    virtual ~connection_transport() = default;
    connection_transport(const connection_transport&) = delete;
    connection_transport& operator=(const connection_transport&) = delete;

    virtual io_result read_some(char* buffer, std::size_t size) = 0;
    virtual io_result write_some(const char* buffer, std::size_t size) = 0;
    // Input already taken off the socket (decrypted TLS records), which poll() cannot see.
    virtual bool has_pending_input() const = 0;
    // Says goodbye at this layer (a TLS close_notify); the socket itself stays open.
    virtual void say_goodbye() {}

    socket_t socket() const { return sock_; }

  private:
    socket_t sock_;
};

// False when the deadline passed first.
bool wait_until_ready(socket_t sock, io_wait wait, steady_time deadline);

std::unique_ptr<connection_transport> plain_transport(socket_t sock);

// Completes the TLS handshake by the deadline; null when it fails or takes longer, and always in
// a build without TLS.
std::unique_ptr<connection_transport> tls_transport(socket_t sock, SSL_CTX* context,
                                                    steady_time deadline);

struct socket_address {
    std::string ip;
    int port = 0;
};

socket_address peer_address(socket_t sock);
socket_address local_address(socket_t sock);

}  // namespace glimmerfen::service
