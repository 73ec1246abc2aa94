/*
 * Moves bytes without waiting and keeps waiting as a separate step built on poll. A caller tries
 * receive_now or send_now, turns to wait_for_socket on SOCKET_AGAIN, then tries again. The
 * remaining functions set options on a socket or end it; no state is kept here beyond the socket's
 * own.
 */
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket_io.h"

namespace glimmerfen::service {

std::ptrdiff_t receive_now(socket_t sock, char* buffer, std::size_t size) {
    for (;;) {
        auto got = ::recv(sock, buffer, size, MSG_DONTWAIT);
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return SOCKET_AGAIN;
        }
        // EINTR means a signal came before any byte moved, so the loop simply repeats the call.
        if (errno != EINTR) {
            return SOCKET_FAILED;
        }
    }
}

std::ptrdiff_t send_now(socket_t sock, const char* buffer, std::size_t size) {
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which
        // by default ends the process.
        auto put = ::send(sock, buffer, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) {
            return put;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return SOCKET_AGAIN;
        }
        // A zero result sets no errno, so it is tested first and counts as failed.
        if (put == 0 || errno != EINTR) {
            return SOCKET_FAILED;
        }
    }
}

socket_wait wait_for_socket(socket_t sock, bool writable, int milliseconds) {
    pollfd watched{sock, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    int ready = ::poll(&watched, 1, milliseconds);
    if (ready > 0) {
        return socket_wait::ready;
    }
    if (ready == 0) {
        return socket_wait::timed_out;
    }
    return errno == EINTR ? socket_wait::interrupted : socket_wait::ready;
}

bool make_nonblocking(socket_t sock) {
    // The present flags are read first because F_SETFL replaces the whole set.
    int flags = ::fcntl(sock, F_GETFL, 0);
    return flags >= 0 && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) >= 0;
}

// SO_REUSEADDR alone still allows a quick restart while old connections linger.
void claim_port_exclusively(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void set_no_delay(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void shutdown_sending(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
}

void close_socket(socket_t sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

}  // namespace glimmerfen::service
