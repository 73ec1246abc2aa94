#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace glimmerfen {

// An Ed25519 public key, raw 32 bytes.
using PublisherKey = std::array<unsigned char, 32>;

// The key the game's releases are signed with (tools/sign_release.sh makes pairs and signatures).
const PublisherKey& publisher_key();

// Parses 64 hexadecimal digits; throws std::invalid_argument otherwise.
PublisherKey publisher_key_from_hex(const std::string& hex);

// True when `signature` (raw 64 bytes) is a valid detached Ed25519 signature of the whole file.
// A file that cannot be read does not verify.
bool verify_release_signature(const std::filesystem::path& file, const std::string& signature,
                              const PublisherKey& key);

}  // namespace glimmerfen
