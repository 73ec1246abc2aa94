#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace glimmerfen::bench {

// The leanest HTTP/1.1 client that keeps one connection: a request made once and sent as it is,
// an answer read up to its Content-Length. Beside a Redis client that writes a command and reads
// its reply, it lets the service's own share of a round trip be seen apart from what a general
// HTTP client spends on building requests and parsing answers.
class bare_http_client {
  public:
    bare_http_client(int port, std::string request) : port_(port), request_(std::move(request)) {}
    ~bare_http_client() { disconnect(); }
    bare_http_client(const bare_http_client&) = delete;
    bare_http_client& operator=(const bare_http_client&) = delete;

    // Sends the request and answers the body of the answer; a connection the service ended is
    // opened again once.
    std::string ask() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (socket_ < 0) {
                connect_to_service();
            }
            std::string body;
            if (send_request() && read_answer(body)) {
                return body;
            }
            disconnect();
        }
        throw std::runtime_error("the service did not answer");
    }

  private:
    void connect_to_service() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            disconnect();
            throw std::runtime_error("cannot connect to the service");
        }
        buffer_.clear();
    }

    void disconnect() {
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }

    bool send_request() {
        return ::send(socket_, request_.data(), request_.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(request_.size());
    }

    bool read_more() {
        char chunk[4096];
        auto got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    bool read_answer(std::string& body) {
        std::size_t header_end;
        while ((header_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!read_more()) {
                return false;
            }
        }
        auto length_at = buffer_.find("Content-Length: ");
        if (length_at == std::string::npos || length_at > header_end) {
            return false;
        }
        auto length = std::strtoul(buffer_.c_str() + length_at + 16, nullptr, 10);
        auto body_start = header_end + 4;
        while (buffer_.size() < body_start + length) {
            if (!read_more()) {
                return false;
            }
        }
        body = buffer_.substr(body_start, length);
        bool closing = buffer_.find("Connection: close") < header_end;
        buffer_.erase(0, body_start + length);
        if (closing) {
            disconnect();
        }
        return true;
    }

    int port_;
    std::string request_;
    int socket_ = -1;
    std::string buffer_;
};

}  // namespace glimmerfen::bench
