/*
 * Turns request bodies and query parameters into checked values, and values into JSON answers. A
 * handler first gets an object from parse_body, then passes it to the require_ readers, which look
 * up one field and check its type. Failures in these readers leave as a thrown http_error with
 * status 400, so a handler needs no error branches of its own. Answers go out through send_json,
 * which prints the value and hands the text to send_json_text.
 */
#include "http/http_json.h"

#include <cmath>
#include <limits>

namespace glimmerfen::service {

namespace {

// Scans the raw text before any parsing, counting brackets outside strings: 256 open levels pass,
// the 257th fails. Stray closers may take the depth below zero; the parser refuses such text
// afterwards.
bool nesting_within_limit(const std::string& text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                // Skips the next character, so in "a\"[" the escaped quote does not end the string
                // and the bracket is not counted.
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MAX_BODY_NESTING) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// The result refers into body, which must outlive it. A field holding null counts as present and
// fails the caller's type check instead.
const json& require_field(const json& body, const char* field) {
    auto found = body.find(field);
    if (found == body.end()) {
        throw bad_request(std::string("Missing field: ") + field);
    }
    return *found;
}

http_error wrong_type(const char* field, const char* expected) {
    return bad_request(std::string("Field ") + field + " must be " + expected);
}

}  // namespace

// The base is initialised before the members, so the message is read from body before body is
// moved away.
http_error::http_error(int status, json body)
    : std::runtime_error(body.value("error", "HTTP error")),
      status_(status),
      body_(std::move(body)) {}

http_error bad_request(const std::string& text) {
    return http_error(400, json{{"success", false}, {"error", text}});
}

json parse_body(const httplib::Request& request) {
    if (!nesting_within_limit(request.body)) {
        throw bad_request("Malformed JSON: nested too deeply");
    }
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::exception& error) {
        // Besides syntax errors, a number beyond a double (1e400) is refused as out of range.
        throw bad_request(std::string("Malformed JSON: ") + error.what());
    }
    if (!body.is_object()) {
        throw bad_request("The request body must be a JSON object");
    }
    return body;
}

std::string require_string(const json& body, const char* field) {
    const auto& value = require_field(body, field);
    if (!value.is_string()) {
        throw wrong_type(field, "a string");
    }
    return value.get<std::string>();
}

const json& require_object(const json& body, const char* field) {
    const auto& value = require_field(body, field);
    if (!value.is_object()) {
        throw wrong_type(field, "an object");
    }
    return value;
}

std::int64_t require_whole_number(const json& body, const char* field, std::int64_t minimum) {
    const auto& value = require_field(body, field);
    std::int64_t number = 0;
    // Tested first because is_number_integer is also true for unsigned values; 9223372036854775808
    // is refused here instead of turning negative in the cast.
    if (value.is_number_unsigned()) {
        auto unsigned_value = value.get<std::uint64_t>();
        if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw wrong_type(field, "a whole number within 64 bits");
        }
        number = static_cast<std::int64_t>(unsigned_value);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // 3.0 gives 3 and 2.5 is refused; the range test must precede the cast, which is undefined
        // for values that do not fit.
        double real = value.get<double>();
        // 2^63 is exactly representable; anything from it upwards does not fit.
        if (real != std::trunc(real) || real >= 9223372036854775808.0 ||
            real < -9223372036854775808.0) {
            throw wrong_type(field, "a whole number within 64 bits");
        }
        number = static_cast<std::int64_t>(real);
    } else {
        throw wrong_type(field, "a whole number");
    }
    if (number < minimum) {
        throw bad_request(std::string("Field ") + field + " must be at least " +
                          std::to_string(minimum));
    }
    return number;
}

std::string require_query(const httplib::Request& request, const char* name) {
    // A parameter given with an empty value passes and yields an empty string.
    if (!request.has_param(name)) {
        throw bad_request(std::string("Missing query parameter: ") + name);
    }
    return request.get_param_value(name);
}

void send_json(httplib::Response& response, int status, const json& body) {
    // Invalid UTF-8 in a string is printed as replacement characters; the default handler would
    // throw.
    send_json_text(response, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void send_json_text(httplib::Response& response, int status, std::string text) {
    response.status = status;
    response.set_content(std::move(text), "application/json");
}

}  // namespace glimmerfen::service
