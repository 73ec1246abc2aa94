#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace glimmerfen::service {

using json = nlohmann::ordered_json;

// A refusal a route answers with: thrown from anywhere in a handler, sent by the server's
// exception handler as `status` with `body`.
class http_error : public std::runtime_error {
  public:
    http_error(int status, json body);
    int status() const { return status_; }
    const json& body() const { return body_; }

  private:
    int status_;
    json body_;
};

// 400 {"success": false, "error": text}
http_error bad_request(const std::string& text);

// Printing a value recurses once per level of nesting; a hostile body of nothing but brackets
// must not reach that far. Readers of bodies that take a quicker way refuse the same depth.
inline constexpr int MAX_BODY_NESTING = 256;

// The request body as a JSON object; malformed, nested more than MAX_BODY_NESTING deep, holding
// a number beyond a double, or not an object: 400.
json parse_body(const httplib::Request& request);
std::string require_string(const json& body, const char* field);
const json& require_object(const json& body, const char* field);
// A whole number within int64, at least `minimum`; a fraction-free real number is accepted too.
std::int64_t require_whole_number(const json& body, const char* field, std::int64_t minimum);
std::string require_query(const httplib::Request& request, const char* name);

void send_json(httplib::Response& response, int status, const json& body);
// For text already known to be JSON (a stored save), sent without parsing it again.
void send_json_text(httplib::Response& response, int status, std::string text);

}  // namespace glimmerfen::service
