#pragma once

#include <string>
#include <string_view>

namespace glimmerfen::service {

// Six decimal digits, uniformly drawn, zero-padded ("004217").
std::string new_verification_code();
// The stored form of a code (hex SHA-256 bound to the address), so the database never holds
// a code that could be typed in.
std::string verification_code_hash(std::string_view email, std::string_view code);

}  // namespace glimmerfen::service
