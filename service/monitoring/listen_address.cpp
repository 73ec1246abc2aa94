/*
 * Splits an address text into host and port and joins the two again, with brackets around a host
 * that holds a colon.
 */
#include "monitoring/listen_address.h"

#include <charconv>

namespace glimmerfen::service {

namespace {

std::optional<int> port_of(const std::string& text) {
    int port = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so 80x is caught by `end`. It
    // accepts a minus sign, hence the test for negative numbers.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 ||
        port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

std::optional<listen_address> parse_listen_address(const std::string& text) {
    std::string host;
    std::string rest;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return std::nullopt;
        }
        // For [::1]:9464 `close` is 4, so the host is the three characters from 1 and the port
        // text starts at 6.
        host = text.substr(1, close - 1);
        rest = text.substr(close + 2);
    } else {
        auto colon = text.find(':');
        // A second colon means an IPv6 address without its brackets.
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
            return std::nullopt;
        }
        host = text.substr(0, colon);
        rest = text.substr(colon + 1);
    }
    auto port = port_of(rest);
    // This refuses :80 and []:80 for their empty host, and user@host:80 for the @.
    if (host.empty() || host.find_first_of(" /[]@") != std::string::npos || !port) {
        return std::nullopt;
    }
    return listen_address{host, *port};
}

std::string printable_listen_address(const std::string& host, int port) {
    auto shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

}  // namespace glimmerfen::service
