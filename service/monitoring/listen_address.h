#pragma once

#include <optional>
#include <string>

namespace glimmerfen::service {

struct listen_address {
    std::string host;
    int port = 0;  // 0: any free port
};

// HOST:PORT, with an IPv6 address in brackets ([::1]:9464); nothing when the text is not that.
std::optional<listen_address> parse_listen_address(const std::string& text);

// As a URL's host and port: 127.0.0.1:9464, [::1]:9464.
std::string printable_listen_address(const std::string& host, int port);

}  // namespace glimmerfen::service
