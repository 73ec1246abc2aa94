#pragma once

#include <memory>
#include <optional>
#include <string>

#include "leaderboard/ranking.h"

namespace glimmerfen::service {

// The ranking the service was started with: in this process by default, or in the Redis server
// named by --leaderboard, whose password comes from GLIMMERFEN_REDIS_PASSWORD (else
// REDISCLI_AUTH), never from the command line.
std::unique_ptr<ranking> make_ranking(const std::optional<std::string>& leaderboard_url);

}  // namespace glimmerfen::service
