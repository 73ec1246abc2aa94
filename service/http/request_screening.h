#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <httplib.h>

namespace glimmerfen::service {

struct refusal {
    int status;
    std::string error;
};

// Judges a request by its headers alone, before any of its body is read. The game sends every
// body whole, uncompressed and with its length; anything else could make the service inflate or
// collect far more than `max_body_bytes`, so it is refused.
std::optional<refusal> screen_request(const httplib::Request& request, std::size_t max_body_bytes);

}  // namespace glimmerfen::service
