#pragma once

#include <optional>
#include <string_view>

#include "routes/save_body.h"

namespace glimmerfen::service {

// A save body in the very form the service stores records in: compact JSON exactly as the JSON
// library prints it (no space between tokens, strings escaped only where they must be, numbers in
// their shortest form), which is how the game sends every save. Such a record is checked and
// then kept byte for byte as it came, with nothing printed again. Nothing for any other body, nor
// for one with an object holding a key twice, nested too deeply, or a userId with an escape in
// it: read_save_body then reads it the slower way.
std::optional<save_body> read_compact_save_body(std::string_view body);

}  // namespace glimmerfen::service
