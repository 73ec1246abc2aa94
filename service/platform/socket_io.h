#pragma once

// The socket calls whose form differs between POSIX systems and Windows (Winsock), and the
// system headers for addresses.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstddef>

#include <httplib.h>

namespace glimmerfen::service {

// Results of the calls that never block, besides a count of bytes (0: the peer ended).
inline constexpr std::ptrdiff_t SOCKET_AGAIN = -1;  // nothing can move now: wait first
inline constexpr std::ptrdiff_t SOCKET_FAILED = -2;

std::ptrdiff_t receive_now(socket_t sock, char* buffer, std::size_t size);
std::ptrdiff_t send_now(socket_t sock, const char* buffer, std::size_t size);

enum class socket_wait { ready, timed_out, interrupted };

// Errors and hang-ups count as ready: the next read or write reports them.
socket_wait wait_for_socket(socket_t sock, bool writable, int milliseconds);

// Every connection is served this way, so that a read or a write can never hold its worker.
bool make_nonblocking(socket_t sock);

// The library's default also sets SO_REUSEPORT, which lets a second service bind a port that
// is already serving and silently share its connections.
void claim_port_exclusively(socket_t sock);

void set_no_delay(socket_t sock);
void shutdown_sending(socket_t sock);
// Shuts both directions and closes.
void close_socket(socket_t sock);

}  // namespace glimmerfen::service
