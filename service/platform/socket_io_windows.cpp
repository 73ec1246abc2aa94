#include <algorithm>
#include <limits>

#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

int chunk(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

}  // namespace

// Winsock has no per-call "don't wait": the connection's socket is non-blocking instead.
std::ptrdiff_t receive_now(socket_t sock, char* buffer, std::size_t size) {
    int got = ::recv(sock, buffer, chunk(size), 0);
    if (got >= 0) {
        return got;
    }
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_AGAIN : SOCKET_FAILED;
}

std::ptrdiff_t send_now(socket_t sock, const char* buffer, std::size_t size) {
    int put = ::send(sock, buffer, chunk(size), 0);
    if (put > 0) {
        return put;
    }
    return put < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_AGAIN : SOCKET_FAILED;
}

socket_wait wait_for_socket(socket_t sock, bool writable, int milliseconds) {
    WSAPOLLFD watched{sock, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    int ready = ::WSAPoll(&watched, 1, milliseconds);
    if (ready == 0) {
        return socket_wait::timed_out;
    }
    return ::WSAGetLastError() == WSAEINTR && ready < 0 ? socket_wait::interrupted
                                                        : socket_wait::ready;
}

bool make_nonblocking(socket_t sock) {
    u_long yes = 1;
    return ::ioctlsocket(sock, FIONBIO, &yes) == 0;
}

// Windows lets SO_REUSEADDR take over a port that is serving; its exclusive form is the
// opposite, and a quick restart needs nothing there.
void claim_port_exclusively(socket_t sock) {
    BOOL yes = TRUE;
    ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
}

void set_no_delay(socket_t sock) {
    BOOL yes = TRUE;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

void shutdown_sending(socket_t sock) {
    ::shutdown(sock, SD_SEND);
}

void close_socket(socket_t sock) {
    ::shutdown(sock, SD_BOTH);
    ::closesocket(sock);
}

}  // namespace glimmerfen::service
