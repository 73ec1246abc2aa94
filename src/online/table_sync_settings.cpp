/*
 * Reads from the config file what the game needs to push its summary into a DynamoDB table. Both
 * credentials have to be there, or the result is nullopt; region and table name have defaults.
 * without_credentials is the counterpart for texts that leave the program.
 */
#include "online/table_sync_settings.h"

#include <utility>

#include "rules/support/config_file.h"

namespace glimmerfen {

namespace {

constexpr const char* DEFAULT_REGION = "us-east-1";
constexpr const char* DEFAULT_TABLE = "GlimmerfenSaves";

std::string text_setting(const Json& config, const char* key, const char* fallback) {
    std::string value = config_text(config, key);
    return value.empty() ? fallback : value;
}

}  // namespace

std::optional<TableSyncSettings> read_table_sync_settings(
    const std::filesystem::path& config_file) {
    auto config = read_config_file(config_file);
    TableSyncSettings settings;
    settings.access_key_id = config_text(config, "aws_access_key_id");
    settings.secret_access_key = config_text(config, "aws_secret_access_key");
    // Tested before the other settings are read, so without credentials a malformed region or
    // table name goes unnoticed.
    if (settings.access_key_id.empty() || settings.secret_access_key.empty()) {
        return std::nullopt;
    }
    settings.region = text_setting(config, "aws_region", DEFAULT_REGION);
    settings.table = text_setting(config, "dynamodb_table", DEFAULT_TABLE);
    // Built last because the regional default contains settings.region, which has to be settled
    // first.
    settings.endpoint = service_endpoint(config, "TABLE_SERVICE_URL", "table_service_url",
                                         "https://dynamodb." + settings.region + ".amazonaws.com");
    return settings;
}

std::string without_credentials(std::string text, const TableSyncSettings& settings) {
    return without_aws_credentials(std::move(text), settings.access_key_id,
                                   settings.secret_access_key);
}

}  // namespace glimmerfen
