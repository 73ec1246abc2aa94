#include "online/table_sync_settings.h"

#include <cstdlib>
#include <stdexcept>

#include "rules/config_file.h"

namespace glimmerfen {

namespace {

constexpr const char* DEFAULT_REGION = "us-east-1";
constexpr const char* DEFAULT_TABLE = "GlimmerfenSaves";

std::string text_setting(const Json& config, const char* key) {
    auto entry = config.find(key);
    if (entry == config.end() || entry->is_null()) {
        return "";
    }
    if (!entry->is_string()) {
        throw std::runtime_error(std::string("config.json: ") + key + " is not a text");
    }
    return entry->get<std::string>();
}

std::string text_setting(const Json& config, const char* key, const char* fallback) {
    std::string value = text_setting(config, key);
    return value.empty() ? fallback : value;
}

std::string endpoint_for(const Json& config, const std::string& region) {
    if (const char* env = std::getenv("TABLE_SERVICE_URL"); env && *env) {
        return without_trailing_slashes(env);
    }
    if (auto url = text_setting(config, "table_service_url"); !url.empty()) {
        return without_trailing_slashes(url);
    }
    return "https://dynamodb." + region + ".amazonaws.com";
}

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

std::optional<TableSyncSettings> read_table_sync_settings(
    const std::filesystem::path& config_file) {
    auto config = read_config_file(config_file);
    TableSyncSettings settings;
    settings.access_key_id = text_setting(config, "aws_access_key_id");
    settings.secret_access_key = text_setting(config, "aws_secret_access_key");
    if (settings.access_key_id.empty() || settings.secret_access_key.empty()) {
        return std::nullopt;
    }
    settings.region = text_setting(config, "aws_region", DEFAULT_REGION);
    settings.table = text_setting(config, "dynamodb_table", DEFAULT_TABLE);
    settings.endpoint = endpoint_for(config, settings.region);
    return settings;
}

std::string without_credentials(std::string text, const TableSyncSettings& settings) {
    // The secret first: a key id inside the secret must not leave the secret's rest behind.
    blot(text, settings.secret_access_key);
    blot(text, settings.access_key_id);
    return text;
}

}  // namespace glimmerfen
