#pragma once

#include <filesystem>
#include <string>

#include "rules/record_fields.h"

namespace glimmerfen {

// config.json: in the program's folder when the game is installed there, else in the working
// directory.
std::filesystem::path config_file_path();

// The file as a JSON object. Throws std::runtime_error when it cannot be read or is not an
// object; the error text never quotes the file, which holds the AWS secret.
Json read_config_file(const std::filesystem::path& config_file);

// A base URL from a setting, ready to have paths appended.
std::string without_trailing_slashes(std::string url);

}  // namespace glimmerfen
