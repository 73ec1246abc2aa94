// Request bodies as the service's routes read them: parsed, then checked field by field in the
// order each route asks for them. Every refusal must be an http_error the server answers with a
// 400; any other exception escapes, and the fuzzer reports it.
#include <cstdio>
#include <cstdlib>

#include "accounts/email_address.h"
#include "fuzz_support.h"
#include "http/http_json.h"

namespace glimmerfen::service {

namespace {

enum class Kind { text, object, whole, email };

struct Field {
    const char* name;
    Kind kind;
};

struct RouteBody {
    const char* route;
    std::vector<Field> fields;
};

const std::vector<RouteBody> ROUTE_BODIES = {
    {"register", {{"email", Kind::email}, {"password", Kind::text}, {"username", Kind::text}}},
    {"confirm", {{"email", Kind::email}, {"code", Kind::text}}},
    {"login", {{"email", Kind::email}, {"password", Kind::text}}},
    {"save", {{"userId", Kind::text}, {"gameState", Kind::object}}},
    {"score",
     {{"userId", Kind::text},
      {"bubbles", Kind::whole},
      {"username", Kind::text},
      {"timestamp", Kind::whole}}},
};

void read_field(const json& body, const Field& field) {
    switch (field.kind) {
        case Kind::text:
            require_string(body, field.name);
            break;
        case Kind::email:
            is_valid_email(normalise_email(require_string(body, field.name)));
            break;
        case Kind::object:
            // Stored as the save route stores it.
            require_object(body, field.name).dump(-1, ' ', false, json::error_handler_t::replace);
            break;
        case Kind::whole:
            require_whole_number(body, field.name, 0);
            break;
    }
}

void answer(const http_error& refusal) {
    if (refusal.status() != 400) {
        std::fprintf(stderr, "a body was refused with %d\n", refusal.status());
        std::abort();
    }
    httplib::Response response;
    send_json(response, refusal.status(), refusal.body());
}

void read_as_every_route(const json& body) {
    for (const auto& route : ROUTE_BODIES) {
        try {
            for (const auto& field : route.fields) {
                read_field(body, field);
            }
        } catch (const http_error& refusal) {
            answer(refusal);
        }
    }
}

}  // namespace

}  // namespace glimmerfen::service

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("service_body", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen::service;
    httplib::Request request;
    request.body = glimmerfen::fuzz::as_text(data, size);
    try {
        read_as_every_route(parse_body(request));
    } catch (const http_error& refusal) {
        answer(refusal);
    }
    return 0;
}
