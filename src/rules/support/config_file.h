#pragma once

#include <filesystem>
#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// config.json: in the program's folder when the game is installed there, in the data folder when
// a system package installed it, else in the working directory (paths.h decides).
std::filesystem::path config_file_path();

// The file as a JSON object. Throws std::runtime_error when it cannot be read or is not an
// object; the error text never quotes the file, which holds the AWS secret.
Json read_config_file(const std::filesystem::path& config_file);

// A base URL from a setting, ready to have paths appended.
std::string without_trailing_slashes(std::string url);

// A text setting; "" when absent or null. Throws std::runtime_error naming the key (never its
// value) when it holds something else.
std::string config_text(const Json& config, const char* key);

// The base URL of an AWS service: the environment variable, else the file's setting, else the
// regional address; the first two without trailing slashes.
std::string service_endpoint(const Json& config, const char* environment_name, const char* setting,
                             const std::string& regional_url);

// The text with the secret and the key id blotted out, for anything that may be logged or shown.
std::string without_aws_credentials(std::string text, const std::string& access_key_id,
                                    const std::string& secret_access_key);

}  // namespace glimmerfen
