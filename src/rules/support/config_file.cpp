#include "rules/support/config_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "rules/support/paths.h"

namespace glimmerfen {

std::filesystem::path config_file_path() {
    return file_places().config_file;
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
    if (config.is_discarded() || !config.is_object()) {
        throw std::runtime_error("config.json is not a JSON object");
    }
    return config;
}

std::string without_trailing_slashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

std::string config_text(const Json& config, const char* key) {
    auto entry = config.find(key);
    if (entry == config.end() || entry->is_null()) {
        return "";
    }
    if (!entry->is_string()) {
        throw std::runtime_error(std::string("config.json: ") + key + " is not a text");
    }
    return entry->get<std::string>();
}

std::string service_endpoint(const Json& config, const char* environment_name, const char* setting,
                             const std::string& regional_url) {
    if (const char* env = std::getenv(environment_name); env && *env) {
        return without_trailing_slashes(env);
    }
    if (auto url = config_text(config, setting); !url.empty()) {
        return without_trailing_slashes(url);
    }
    return regional_url;
}

namespace {

void blot(std::string& text, const std::string& secret) {
    if (secret.empty()) {
        return;
    }
    const std::string mark = "***";
    // The search goes on past each mark: a credential of asterisks would otherwise be found in
    // its own mark for ever.
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + mark.size())) {
        text.replace(at, secret.size(), mark);
    }
}

}  // namespace

std::string without_aws_credentials(std::string text, const std::string& access_key_id,
                                    const std::string& secret_access_key) {
    // The secret first: a key id inside the secret must not leave the secret's rest behind.
    blot(text, secret_access_key);
    blot(text, access_key_id);
    return text;
}

}  // namespace glimmerfen
