#pragma once

#include <string>

namespace glimmerfen {

// Base URLs (scheme, host, port) of the two services; every path below them starts with "/prod".
struct ServiceEndpoints {
    std::string game_service_url;
    std::string leaderboard_service_url;
};

// What config.json and the environment say. `game_service_url` empty means none is set, and the
// game runs its own service. GAME_SERVICE_URL and LEADERBOARD_SERVICE_URL win over the file.
ServiceEndpoints read_service_settings();

// Fills the leaderboard URL from the game service URL when it is not set, and drops trailing
// slashes so that paths can be appended.
ServiceEndpoints complete_endpoints(ServiceEndpoints endpoints);

// base + "/prod" + path
std::string service_url(const std::string& base, const std::string& path);

}  // namespace glimmerfen
