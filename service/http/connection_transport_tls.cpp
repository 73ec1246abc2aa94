// TLS over a connection's socket with OpenSSL, where the build serves HTTPS.
#include <algorithm>
#include <cstdint>

#include <openssl/ssl.h>

#include "http/connection_transport.h"
#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

class tls : public connection_transport {
  public:
    tls(socket_t sock, SSL* ssl) : connection_transport(sock), ssl_(ssl) {}
    // Frees the session but leaves the socket open, since SSL_set_fd does not hand over ownership;
    // close_connection closes it later.
    ~tls() override { SSL_free(ssl_); }

    io_result read_some(char* buffer, std::size_t size) override {
        // OpenSSL takes an int length, so larger sizes are capped and the caller gets a short
        // count.
        int got = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
        return got > 0 ? moved_bytes(got) : outcome(got);
    }

    io_result write_some(const char* buffer, std::size_t size) override {
        // After a must_wait result OpenSSL expects the same write again, so the caller must repeat
        // it with the same data and size.
        int put = SSL_write(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
        return put > 0 ? moved_bytes(put) : outcome(put);
    }

    bool has_pending_input() const override { return SSL_pending(ssl_) > 0; }

    // One attempt only: the peer's own close_notify is not waited for.
    void say_goodbye() override { SSL_shutdown(ssl_); }

  private:
    // Must directly follow the failed call on the same thread, as SSL_get_error also consults that
    // thread's error queue. The direction to wait for comes from OpenSSL, because a read may need
    // to write first and the reverse. The peer's close_notify gives 0, the proper end; other
    // errors give -1.
    io_result outcome(int result) {
        switch (SSL_get_error(ssl_, result)) {
            case SSL_ERROR_WANT_READ:
                return must_wait(io_wait::readable);
            case SSL_ERROR_WANT_WRITE:
                return must_wait(io_wait::writable);
            case SSL_ERROR_ZERO_RETURN:
                return moved_bytes(0);
            default:
                return moved_bytes(-1);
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

}  // namespace

std::unique_ptr<connection_transport> tls_transport(socket_t sock, SSL_CTX* context,
                                                    steady_time deadline) {
    // On a blocking socket SSL_accept could wait past the deadline.
    if (!make_nonblocking(sock)) {
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    if (!ssl) {
        return nullptr;
    }
    // Takes ownership at once, so the early returns below free the session.
    auto transport = std::make_unique<tls>(sock, ssl);
    if (SSL_set_fd(ssl, sock) != 1) {
        return nullptr;
    }
    for (;;) {
        // Repeated calls resume the same handshake, and its rounds share one deadline.
        int result = SSL_accept(ssl);
        if (result == 1) {
            return transport;
        }
        auto wait = handshake_wait(ssl, result);
        if (wait == io_wait::none || !wait_until_ready(sock, wait, deadline)) {
            return nullptr;
        }
    }
}

}  // namespace glimmerfen::service
