#pragma once

#include <string>
#include <string_view>

namespace glimmerfen::service {

// A fresh session token: 256 random bits as 64 lower-case hex digits.
std::string new_session_token();
// What is stored in place of the token: its SHA-256 (32 raw bytes), so that a copy of the
// database does not hand out live sessions.
std::string session_token_hash(std::string_view token);
bool looks_like_session_token(std::string_view token);

}  // namespace glimmerfen::service
