/*
 * Supplies the plain TCP transport, the shared wait with a deadline, and the address lookups. A
 * read or write tries once and reports what it would wait for; the caller passes that to
 * wait_until_ready and tries again, so time limits stay with the caller.
 */
#include "http/connection_transport.h"

#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

class plain : public connection_transport {
  public:
    using connection_transport::connection_transport;

    io_result read_some(char* buffer, std::size_t size) override {
        return outcome(receive_now(socket(), buffer, size), io_wait::readable);
    }

    io_result write_some(const char* buffer, std::size_t size) override {
        return outcome(send_now(socket(), buffer, size), io_wait::writable);
    }

    // This class buffers nothing, so polling the socket already sees whatever input there is.
    bool has_pending_input() const override { return false; }

  private:
    // Would-block is tested first so that its marker is not taken for a byte count. 512 gives 512
    // bytes, 0 stays the end of the stream, and a failure becomes -1.
    static io_result outcome(std::ptrdiff_t moved, io_wait otherwise) {
        if (moved == SOCKET_AGAIN) {
            return must_wait(otherwise);
        }
        return moved_bytes(moved == SOCKET_FAILED ? -1 : moved);
    }
};

// An address family other than IPv4 or IPv6 leaves the ip empty and the port 0.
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
    for (;;) {
        // Recomputed each round, so early wake-ups do not extend the wait. Fractions are cut off:
        // 1.7 ms left waits 1 ms, then the remaining 0.7 ms becomes a last poll of 0. A deadline
        // of now() therefore still polls once.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return false;
        }
        auto outcome =
            wait_for_socket(sock, wait == io_wait::writable, static_cast<int>(left.count()));
        if (outcome == socket_wait::ready) {
            return true;
        }
        if (outcome == socket_wait::timed_out && left.count() == 0) {
            return false;
        }
    }
}

std::unique_ptr<connection_transport> plain_transport(socket_t sock) {
    return std::make_unique<plain>(sock);
}

socket_address peer_address(socket_t sock) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // Fails when the client has already gone, for example; the caller then gets a default address
    // instead of an error.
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
