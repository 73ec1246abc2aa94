/*
 * Works out the base URLs of the two online services. For each, an environment variable that is
 * set and not empty wins, then the config file, then an empty text. complete_endpoints tidies the
 * URLs as a separate step, and service_url builds request URLs on them.
 */
#include "online/service_settings.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "rules/support/config_file.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

namespace {

Json read_config() {
    auto path = config_file_path();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return Json::object();
    }
    try {
        return read_config_file(path);
    } catch (const std::exception& failure) {
        // A broken file is reported and then treated like an absent one, so the environment can
        // still supply the URLs.
        std::cout << "Could not read " << path.string() << ": " << failure.what() << std::endl;
        return Json::object();
    }
}

std::string setting(const Json& config, const char* key, const char* environment_name) {
    const char* from_environment = std::getenv(environment_name);
    if (from_environment && *from_environment) {
        return from_environment;
    }
    return read_text(config, key, "");
}

}  // namespace

ServiceEndpoints read_service_settings() {
    Json config = read_config();
    return {setting(config, "game_service_url", "GAME_SERVICE_URL"),
            setting(config, "leaderboard_service_url", "LEADERBOARD_SERVICE_URL")};
}

ServiceEndpoints complete_endpoints(ServiceEndpoints endpoints) {
    endpoints.game_service_url = without_trailing_slashes(endpoints.game_service_url);
    endpoints.leaderboard_service_url = without_trailing_slashes(endpoints.leaderboard_service_url);
    // Tested after the trimming, on the final text. With both URLs unset, both stay empty.
    if (endpoints.leaderboard_service_url.empty()) {
        endpoints.leaderboard_service_url = endpoints.game_service_url;
    }
    return endpoints;
}

std::string service_url(const std::string& base, const std::string& path) {
    return base + "/prod" + path;
}

}  // namespace glimmerfen
