/*
 * Chooses where players are ranked: without a URL in this process's memory, otherwise in Redis,
 * with host, port and database taken from the URL and the password from the environment.
 */
#include "leaderboard/leaderboard_ranking.h"

#include <cstdlib>
#include <iostream>

#include "leaderboard/memory_ranking.h"
#include "leaderboard/redis_ranking.h"
#include "service_urls.h"

namespace glimmerfen::service {

namespace {

std::optional<std::string> redis_password() {
    // The first name with a non-empty value wins; a variable set to nothing counts as unset, so
    // the next is tried.
    for (const char* name : {"GLIMMERFEN_REDIS_PASSWORD", "REDISCLI_AUTH"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string(value);
        }
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<ranking> make_ranking(const std::optional<std::string>& leaderboard_url) {
    if (!leaderboard_url) {
        return std::make_unique<memory_ranking>();
    }
    auto endpoint = parse_redis_url(*leaderboard_url);
    redis_settings settings;
    settings.host = endpoint.host;
    settings.port = endpoint.port;
    settings.db = endpoint.db;
    settings.password = redis_password();
    std::cout << "glimmerfen-service ranks players in " << printable_redis_url(endpoint)
              << std::endl;
    return std::make_unique<redis_ranking>(std::move(settings));
}

}  // namespace glimmerfen::service
