#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace glimmerfen {

// Where and as whom the game pushes its summary into the player's own table.
struct TableSyncSettings {
    std::string access_key_id;
    std::string secret_access_key;
    std::string region;
    std::string table;
    // Base URL without a trailing slash, e.g. "https://dynamodb.us-east-1.amazonaws.com".
    std::string endpoint;
};

// nullopt when either credential is absent or empty. The region falls back to "us-east-1", the
// table to "GlimmerfenSaves"; the endpoint is, in order of precedence, $TABLE_SERVICE_URL, the
// file's `table_service_url`, or the regional service. Throws std::runtime_error when the file
// cannot be read, is not a JSON object or holds a setting that is not a text; the error text
// never quotes the file, which holds the secret.
std::optional<TableSyncSettings> read_table_sync_settings(const std::filesystem::path& config_file);

// The text with both credentials blotted out, for anything that may be logged or shown.
std::string without_credentials(std::string text, const TableSyncSettings& settings);

}  // namespace glimmerfen
