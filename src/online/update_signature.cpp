/*
 * Checks a file on disk against a detached Ed25519 signature, using libsodium. The built-in key is
 * parsed from its hexadecimal text on first use and kept, while verification takes whichever key
 * the caller passes. Failures while verifying give false, whereas a malformed key text throws.
 */
#include "online/update_signature.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glimmerfen {

namespace {

// The public half of the release key; its secret half never enters the repository
// (tools/README.md tells how to make a pair and where this line comes from).
constexpr const char* PUBLISHER_KEY_HEX =
    "6572d5fb31df448a57c6f4334d1391f0f956cb860e0931f2671454cd31a692cf";

// Binary mode keeps the bytes exactly as they were signed. An empty file counts as read.
bool read_whole_file(const std::filesystem::path& file, std::string& contents) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

PublisherKey publisher_key_from_hex(const std::string& hex) {
    PublisherKey key{};
    size_t written = 0;
    // The length is tested first because 62 digits would decode without error, but to 31 bytes
    // only. A character that is not a hexadecimal digit makes sodium_hex2bin fail.
    if (hex.size() != key.size() * 2 ||
        sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &written,
                       nullptr) != 0 ||
        written != key.size()) {
        throw std::invalid_argument("a publisher key is 64 hexadecimal digits");
    }
    return key;
}

const PublisherKey& publisher_key() {
    static const PublisherKey key = publisher_key_from_hex(PUBLISHER_KEY_HEX);
    return key;
}

bool verify_release_signature(const std::filesystem::path& file, const std::string& signature,
                              const PublisherKey& key) {
    // libsodium reads crypto_sign_BYTES bytes from the signature whatever the string's length, so
    // a shorter one must be turned away here. sodium_init returns 1 when already initialised, so
    // only a negative result is a failure.
    if (signature.size() != crypto_sign_BYTES || sodium_init() < 0) {
        return false;
    }
    std::string contents;
    if (!read_whole_file(file, contents)) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(contents.data()),
                                       contents.size(), key.data()) == 0;
}

}  // namespace glimmerfen
