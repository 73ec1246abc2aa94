#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "http/connection_transport.h"

namespace glimmerfen::service {

// How long, and how much, a client may take to send one request.
struct request_limits {
    // The request line and the headers, counted from their first byte.
    std::chrono::milliseconds header_time{5000};
    std::size_t header_bytes = 32 * 1024;
    // The body, counted from the end of the headers.
    std::chrono::milliseconds body_time{30000};
    std::size_t body_bytes = 8 * 1024 * 1024;
    // The longest silence while a request is under way, and the longest wait for the client to
    // take more of an answer.
    std::chrono::milliseconds read_pause{5000};
    std::chrono::milliseconds write_pause{5000};
};

// The stream the HTTP library reads requests from and writes answers to. A request that runs
// past its time or its size is answered here at once (408, 431 or 413, closing the connection),
// since the library itself would wait without end or keep everything in memory.
class guarded_stream final : public httplib::Stream {
  public:
    guarded_stream(connection_transport& transport, const request_limits& limits);

    // Waits up to `idle` for the first byte of the next request, giving up early once `stopping`.
    bool await_request(std::chrono::milliseconds idle, const std::function<bool()>& stopping);
    void begin_headers();
    void begin_body();
    // The connection cannot carry another request: a refusal went out, or the peer failed.
    bool broken() const { return broken_; }
    // Sends what the answer left waiting; called once the library has written an answer.
    void flush();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

  private:
    enum class phase { headers, body };

    bool fill(steady_time deadline);
    bool within_size(std::size_t more);
    bool write_all(const char* data, std::size_t size);
    void refuse(int status, const char* reason, const char* error);

    connection_transport& transport_;
    request_limits limits_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    phase phase_ = phase::headers;
    std::size_t phase_bytes_ = 0;
    steady_time phase_deadline_;
    bool answering_ = false;
    bool broken_ = false;
    // The library writes an answer's headers and its body separately; held here, a small answer
    // leaves in one segment instead of two.
    std::string waiting_;
    // Asked of the system once a connection: the library asks for both on every request.
    mutable std::optional<socket_address> remote_;
    mutable std::optional<socket_address> local_;
};

}  // namespace glimmerfen::service
