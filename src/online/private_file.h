#pragma once

#include <filesystem>
#include <string>

namespace glimmerfen {

// Writes a file only its owner may read (mode 0600, set before any content is written; on Windows
// the ACLs of the user profile it sits in), creating its folder when missing. Throws
// std::system_error on failure.
void write_private_file(const std::filesystem::path& path, const std::string& content);

// Writes a private file whole or not at all: the content goes to a private temporary file beside
// it (its name with ".tmp" added), reaches the disk, and only then takes the file's name, so a
// crash or a full disk leaves the old file or none, never half of one. A file already at the
// temporary name is left alone and the write fails. Throws std::system_error on failure, leaving
// no temporary file of its own behind.
void write_private_file_atomically(const std::filesystem::path& path, const std::string& content);

// The whole content of a file; throws std::system_error when it cannot be read.
std::string read_private_file(const std::filesystem::path& path);

}  // namespace glimmerfen
