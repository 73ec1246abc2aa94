/*
 * Decides from the method and headers whether a request's body may be read, returning a refusal or
 * nothing. Encodings are ruled out first, so the length check that follows can take Content-Length
 * as the body's real size.
 */
#include "http/request_screening.h"

#include <charconv>
#include <cstdint>

namespace glimmerfen::service {

namespace {

bool may_carry_body(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

std::optional<std::uint64_t> whole_number(const std::string& text) {
    std::uint64_t value = 0;
    // Parsing stops at the first non-digit, so "12abc" yields 12 and is caught by the end check.
    // Signs, spaces and values beyond 64 bits fail too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<refusal> screen_length(const httplib::Request& request, std::size_t max_body_bytes) {
    auto count = request.get_header_value_count("Content-Length");
    if (count == 0) {
        if (may_carry_body(request.method)) {
            return refusal{411, "Length required"};
        }
        return std::nullopt;
    }
    auto length = whole_number(request.get_header_value("Content-Length"));
    // Repeated headers are refused even when they agree, as the body's end must not be ambiguous.
    if (count > 1 || !length) {
        return refusal{400, "Bad Content-Length"};
    }
    if (*length > max_body_bytes) {
        return refusal{413, "Request too large"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<refusal> screen_request(const httplib::Request& request, std::size_t max_body_bytes) {
    if (request.has_header("Content-Encoding")) {
        return refusal{415, "Compressed request bodies are not accepted"};
    }
    if (request.has_header("Transfer-Encoding")) {
        return refusal{411, "Length required"};
    }
    return screen_length(request, max_body_bytes);
}

}  // namespace glimmerfen::service
