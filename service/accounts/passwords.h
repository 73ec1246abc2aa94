#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimmerfen::service {

// The argon2id work factor. "min" exists so that tests can create many accounts quickly.
enum class password_cost { interactive, moderate, min };

std::optional<password_cost> parse_password_cost(std::string_view name);

// An argon2id hash in the encoded form of crypto_pwhash_str (algorithm, cost and salt included).
std::string hash_password(std::string_view password, password_cost cost);
bool verify_password(const std::string& encoded_hash, std::string_view password);

}  // namespace glimmerfen::service
