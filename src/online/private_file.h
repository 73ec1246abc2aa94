#pragma once

#include <filesystem>
#include <string>

namespace glimmerfen {

// Writes a file only its owner may read (mode 0600, set before any content is written; on Windows
// the ACLs of the user profile it sits in), creating its folder when missing. Throws
// std::system_error on failure.
void write_private_file(const std::filesystem::path& path, const std::string& content);

// The whole content of a file; throws std::system_error when it cannot be read.
std::string read_private_file(const std::filesystem::path& path);

}  // namespace glimmerfen
