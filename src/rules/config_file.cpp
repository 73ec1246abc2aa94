/*
 * Locates the configuration file, loads it as a single JSON object and trims base URLs.
 */
#include "rules/config_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "rules/paths.h"

namespace glimmerfen {

std::filesystem::path config_file_path() {
    auto installed = installed_resource_dir();
    return installed ? *installed / "config.json" : std::filesystem::path("config.json");
}

Json read_config_file(const std::filesystem::path& config_file) {
    std::ifstream file(config_file, std::ios::binary);
    if (!file) {
        throw std::runtime_error("config.json cannot be read");
    }
    std::stringstream content;
    content << file.rdbuf();
    // Parsed without exceptions: the parser's own message quotes the text it choked on.
    auto config = Json::parse(content.str(), nullptr, false);
    // With exceptions off, malformed text comes back as a discarded value. Valid JSON of another
    // kind, such as an array, is refused with the same error.
    if (config.is_discarded() || !config.is_object()) {
        throw std::runtime_error("config.json is not a JSON object");
    }
    return config;
}

std::string without_trailing_slashes(std::string url) {
    // Removes the whole run of slashes: "a//" becomes "a", and "/" becomes empty.
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

}  // namespace glimmerfen
