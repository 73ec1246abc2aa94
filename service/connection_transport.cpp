/*
 * Gives plain and TLS sockets the same non-blocking reads and writes. Each call tries once and
 * reports bytes moved, an end or failure, or the direction to wait for; the waiting itself is done
 * with wait_until_ready against a deadline. tls_transport runs the whole handshake that way before
 * it hands out a transport, so a TLS transport a caller receives is ready for data.
 */
#include "connection_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <openssl/ssl.h>

namespace glimmerfen::service {

namespace {

// A positive count is data, 0 the peer's orderly end of input, and -1 a failure.
io_result moved(ssize_t bytes) {
    return {bytes, io_wait::none};
}

// The count is 0 here as well, so the wait must be looked at before a 0 is taken for the end of
// input.
io_result must_wait(io_wait wait) {
    return {0, wait};
}

// Asks for non-blocking behaviour call by call, so the socket's own mode is left as it was.
class plain : public connection_transport {
  public:
    using connection_transport::connection_transport;

    io_result read_some(char* buffer, std::size_t size) override {
        for (;;) {
            auto got = ::recv(socket(), buffer, size, MSG_DONTWAIT);
            if (got >= 0) {
                return moved(got);
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return must_wait(io_wait::readable);
            }
            // A call interrupted by a signal moved nothing and is simply tried again.
            if (errno != EINTR) {
                return moved(-1);
            }
        }
    }

    io_result write_some(const char* buffer, std::size_t size) override {
        for (;;) {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE, which by default ends the process.
            auto put = ::send(socket(), buffer, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put > 0) {
                return moved(put);
            }
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return must_wait(io_wait::writable);
            }
            if (put == 0 || errno != EINTR) {
                return moved(-1);
            }
        }
    }

    bool has_pending_input() const override { return false; }
};

// Owns the SSL object and frees it on destruction. The socket must already be non-blocking, since
// SSL_read and SSL_write take no flag for it.
class tls : public connection_transport {
  public:
    tls(socket_t sock, SSL* ssl) : connection_transport(sock), ssl_(ssl) {}
    ~tls() override { SSL_free(ssl_); }

    io_result read_some(char* buffer, std::size_t size) override {
        // SSL_read takes an int, so a larger size is cut down and the caller gets a partial read.
        int got = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
        return got > 0 ? moved(got) : outcome(got);
    }

    // Unless the context's modes relax it, OpenSSL expects a write that had to wait to be repeated
    // with the same data and length.
    io_result write_some(const char* buffer, std::size_t size) override {
        int put = SSL_write(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
        return put > 0 ? moved(put) : outcome(put);
    }

    // Bytes already decrypted inside the SSL object do not show up in poll, so a caller that only
    // polled could wait for input it already has.
    bool has_pending_input() const override { return SSL_pending(ssl_) > 0; }

    // One attempt only: the peer's own close_notify is not waited for.
    void say_goodbye() override { SSL_shutdown(ssl_); }

  private:
    // The direction can be the opposite of the call's own: a read may need the socket writable,
    // and a write may need it readable. Only the peer's close_notify counts as an orderly end; a
    // connection cut without one falls to the default and is a failure.
    io_result outcome(int result) {
        switch (SSL_get_error(ssl_, result)) {
            case SSL_ERROR_WANT_READ:
                return must_wait(io_wait::readable);
            case SSL_ERROR_WANT_WRITE:
                return must_wait(io_wait::writable);
            case SSL_ERROR_ZERO_RETURN:
                return moved(0);
            default:
                return moved(-1);
        }
    }

    SSL* ssl_;
};

// Here none means that the handshake has failed and waiting would not help.
io_wait handshake_wait(SSL* ssl, int result) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return io_wait::readable;
        case SSL_ERROR_WANT_WRITE:
            return io_wait::writable;
        default:
            return io_wait::none;
    }
}

// For a family other than IPv4 or IPv6 the ip stays empty.
socket_address address_of(const sockaddr_storage& storage) {
    char text[INET6_ADDRSTRLEN] = "";
    socket_address address;
    if (storage.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        address.port = ntohs(v4.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        address.port = ntohs(v6.sin6_port);
    }
    address.ip = text;
    return address;
}

}  // namespace

bool wait_until_ready(socket_t sock, io_wait wait, steady_time deadline) {
    pollfd watched{sock, static_cast<short>(wait == io_wait::writable ? POLLOUT : POLLIN), 0};
    for (;;) {
        // The time left is worked out again on each round, so interrupting signals do not stretch
        // the deadline. It is cut to whole milliseconds: with 0.4 ms left it becomes 0, and the
        // socket still gets one immediate check.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return false;
        }
        int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            // Errors and hang-ups count as ready: the next read or write reports them.
            return true;
        }
        if (ready == 0 && left.count() == 0) {
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            // A poll that fails outright is reported as ready, so false means only that the time
            // ran out.
            return true;
        }
    }
}

std::unique_ptr<connection_transport> plain_transport(socket_t sock) {
    return std::make_unique<plain>(sock);
}

std::unique_ptr<connection_transport> tls_transport(socket_t sock, SSL_CTX* context,
                                                    steady_time deadline) {
    // OpenSSL reads and writes the descriptor itself, so the mode is set on the socket; otherwise
    // SSL_accept could block past the deadline.
    int flags = ::fcntl(sock, F_GETFL, 0);
    if (flags < 0 || ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    if (!ssl) {
        return nullptr;
    }
    // Ownership passes to the transport at once, so each early return below also frees the SSL
    // object.
    auto transport = std::make_unique<tls>(sock, ssl);
    if (SSL_set_fd(ssl, sock) != 1) {
        return nullptr;
    }
    for (;;) {
        int result = SSL_accept(ssl);
        if (result == 1) {
            return transport;
        }
        auto wait = handshake_wait(ssl, result);
        // The same deadline covers every round, so it limits the handshake as a whole and not each
        // step.
        if (wait == io_wait::none || !wait_until_ready(sock, wait, deadline)) {
            return nullptr;
        }
    }
}

socket_address peer_address(socket_t sock) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // A failed lookup, such as on a socket no longer connected, gives a default address instead of
    // an error.
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return {};
    }
    return address_of(storage);
}

socket_address local_address(socket_t sock) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return {};
    }
    return address_of(storage);
}

}  // namespace glimmerfen::service
