/*
 * Draws verification codes and hashes them together with an address. A code matches only if it is
 * hashed again with exactly the same address text, so both times need the same normalised form.
 */
#include "accounts/verification_code.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace glimmerfen::service {

std::string new_verification_code() {
    std::array<char, 8> digits{};
    // The bound is exclusive, so the largest draw is 999999 and six digits are enough; 42 becomes
    // "000042".
    std::snprintf(digits.data(), digits.size(), "%06u", randombytes_uniform(1000000));
    return digits.data();
}

std::string verification_code_hash(std::string_view email, std::string_view code) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(email.data()),
                              email.size());
    // The zero byte marks where the address ends; without it "ab" with "c" would hash like "a"
    // with "bc".
    const unsigned char separator = 0;
    crypto_hash_sha256_update(&state, &separator, 1);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(code.data()),
                              code.size());
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
}

}  // namespace glimmerfen::service
