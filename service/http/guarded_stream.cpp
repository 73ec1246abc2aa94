#include "http/guarded_stream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace glimmerfen::service {

namespace {

using std::chrono::steady_clock;

constexpr std::size_t BUFFER_BYTES = 16 * 1024;
// An answer up to this size leaves in one write; a larger one is sent as it comes.
constexpr std::size_t WAITING_BYTES = 16 * 1024;
// How often a connection waiting for its next request looks whether the server is stopping.
constexpr std::chrono::milliseconds STOP_CHECK{100};

std::string canned_answer(int status, const char* reason, const char* error) {
    std::string body = std::string(R"({"success":false,"error":")") + error + "\"}";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

guarded_stream::guarded_stream(connection_transport& transport, const request_limits& limits)
    : transport_(transport), limits_(limits), buffer_(BUFFER_BYTES) {}

bool guarded_stream::await_request(std::chrono::milliseconds idle,
                                   const std::function<bool()>& stopping) {
    if (begin_ < end_) {
        return true;
    }
    auto deadline = steady_clock::now() + idle;
    for (;;) {
        auto got = transport_.read_some(buffer_.data(), buffer_.size());
        if (got.wait == io_wait::none) {
            begin_ = 0;
            end_ = got.bytes > 0 ? static_cast<std::size_t>(got.bytes) : 0;
            return end_ > 0;
        }
        if (stopping() || steady_clock::now() >= deadline) {
            return false;
        }
        wait_until_ready(socket(), got.wait, std::min(deadline, steady_clock::now() + STOP_CHECK));
    }
}

void guarded_stream::begin_headers() {
    phase_ = phase::headers;
    phase_bytes_ = 0;
    phase_deadline_ = steady_clock::now() + limits_.header_time;
    answering_ = false;
}

void guarded_stream::begin_body() {
    phase_ = phase::body;
    phase_bytes_ = 0;
    phase_deadline_ = steady_clock::now() + limits_.body_time;
}

bool guarded_stream::is_readable() const {
    return begin_ < end_ || transport_.has_pending_input() ||
           wait_until_ready(transport_.socket(), io_wait::readable, steady_clock::now());
}

bool guarded_stream::is_writable() const {
    return !broken_ && wait_until_ready(transport_.socket(), io_wait::writable,
                                        steady_clock::now() + limits_.write_pause);
}

ssize_t guarded_stream::read(char* ptr, size_t size) {
    // Whatever was written before a read (a "100 Continue") is what the client waits for.
    flush();
    if (broken_) {
        return -1;
    }
    if (begin_ == end_ &&
        !fill(std::min(phase_deadline_, steady_clock::now() + limits_.read_pause))) {
        return broken_ ? -1 : 0;
    }
    auto count = std::min(size, end_ - begin_);
    if (!within_size(count)) {
        return -1;
    }
    std::memcpy(ptr, buffer_.data() + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t guarded_stream::write(const char* ptr, size_t size) {
    if (broken_) {
        return -1;
    }
    answering_ = true;
    if (waiting_.size() + size <= WAITING_BYTES) {
        waiting_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    flush();
    if (broken_ || !write_all(ptr, size)) {
        broken_ = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

void guarded_stream::flush() {
    if (!waiting_.empty() && !broken_ && !write_all(waiting_.data(), waiting_.size())) {
        broken_ = true;
    }
    waiting_.clear();
}

void guarded_stream::get_remote_ip_and_port(std::string& ip, int& port) const {
    if (!remote_) {
        remote_ = peer_address(socket());
    }
    ip = remote_->ip;
    port = remote_->port;
}

void guarded_stream::get_local_ip_and_port(std::string& ip, int& port) const {
    if (!local_) {
        local_ = local_address(socket());
    }
    ip = local_->ip;
    port = local_->port;
}

socket_t guarded_stream::socket() const {
    return transport_.socket();
}

// False at the end of the stream (broken_ stays false: the peer may still read an answer) or
// when the request ran out of time (broken_ is set and the client was told).
bool guarded_stream::fill(steady_time deadline) {
    for (;;) {
        auto got = transport_.read_some(buffer_.data(), buffer_.size());
        if (got.wait == io_wait::none) {
            if (got.bytes < 0) {
                broken_ = true;
            }
            begin_ = 0;
            end_ = got.bytes > 0 ? static_cast<std::size_t>(got.bytes) : 0;
            return end_ > 0;
        }
        if (!wait_until_ready(socket(), got.wait, deadline)) {
            refuse(408, "Request Timeout", "Request timeout");
            return false;
        }
    }
}

// The library reads the request line and headers one byte at a time, so the count is exact.
bool guarded_stream::within_size(std::size_t more) {
    phase_bytes_ += more;
    if (phase_ == phase::headers && phase_bytes_ > limits_.header_bytes) {
        refuse(431, "Request Header Fields Too Large", "Request headers too large");
        return false;
    }
    if (phase_ == phase::body && phase_bytes_ > limits_.body_bytes) {
        refuse(413, "Payload Too Large", "Request too large");
        return false;
    }
    return true;
}

bool guarded_stream::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        auto put = transport_.write_some(data, size);
        if (put.wait == io_wait::none) {
            if (put.bytes <= 0) {
                return false;
            }
            data += put.bytes;
            size -= static_cast<std::size_t>(put.bytes);
        } else if (!wait_until_ready(socket(), put.wait,
                                     steady_clock::now() + limits_.write_pause)) {
            return false;
        }
    }
    return true;
}

// Whatever the library answers afterwards is dropped: this answer is the last on the connection.
void guarded_stream::refuse(int status, const char* reason, const char* error) {
    if (!answering_) {
        auto answer = canned_answer(status, reason, error);
        write_all(answer.data(), answer.size());
    }
    broken_ = true;
}

}  // namespace glimmerfen::service
