/*
 * Hashes and checks passwords with libsodium's argon2id. hash_password turns the chosen cost into
 * limits, and the encoded string carries them, so verify_password needs no cost and existing
 * hashes still verify after the setting changes.
 */
#include "accounts/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace glimmerfen::service {

namespace {

struct cost_limits {
    unsigned long long ops;
    std::size_t memory;
};

cost_limits limits_of(password_cost cost) {
    switch (cost) {
        case password_cost::moderate:
            return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
        case password_cost::min:
            return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
        // This case shares the final return, so a value outside the enum gets the interactive
        // limits too.
        case password_cost::interactive:
            break;
    }
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

}  // namespace

std::optional<password_cost> parse_password_cost(std::string_view name) {
    if (name == "interactive") {
        return password_cost::interactive;
    }
    if (name == "moderate") {
        return password_cost::moderate;
    }
    if (name == "min") {
        return password_cost::min;
    }
    return std::nullopt;
}

// A new salt is drawn on each call, so hashing one password twice gives different strings; compare
// through verify_password, not by equality.
std::string hash_password(std::string_view password, password_cost cost) {
    auto limits = limits_of(cost);
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(encoded, password.data(), password.size(), limits.ops, limits.memory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return encoded;
}

bool verify_password(const std::string& encoded_hash, std::string_view password) {
    // An empty hash matches no password and is refused at once, without the time a real check
    // takes.
    if (encoded_hash.empty()) {
        return false;
    }
    return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace glimmerfen::service
