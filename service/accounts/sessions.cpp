/*
 * Makes session tokens, derives the hash stored for them and checks their shape; a well-shaped
 * token may still belong to no session.
 */
#include "accounts/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace glimmerfen::service {

namespace {

constexpr std::size_t TOKEN_BYTES = 32;

}  // namespace

std::string new_session_token() {
    std::array<unsigned char, TOKEN_BYTES> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The extra character holds the terminating zero that sodium_bin2hex writes; it is left out of
    // the result.
    std::array<char, TOKEN_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    return std::string(hex.data(), TOKEN_BYTES * 2);
}

std::string session_token_hash(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size());
    // The digest can contain zero bytes, so its length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

bool looks_like_session_token(std::string_view token) {
    return token.size() == TOKEN_BYTES * 2 && std::all_of(token.begin(), token.end(), [](char c) {
               // Upper-case digits are refused, as new_session_token writes only lower-case ones.
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace glimmerfen::service
