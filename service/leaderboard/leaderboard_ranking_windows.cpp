#include <stdexcept>

#include "leaderboard/leaderboard_ranking.h"
#include "leaderboard/memory_ranking.h"

namespace glimmerfen::service {

// The Windows build is the game's own service for one player's machine: it ranks in its own
// memory and has no Redis client.
std::unique_ptr<ranking> make_ranking(const std::optional<std::string>& leaderboard_url) {
    if (leaderboard_url) {
        throw std::runtime_error(
            "this build of the service ranks players in its own memory "
            "only; leave out --leaderboard");
    }
    return std::make_unique<memory_ranking>();
}

}  // namespace glimmerfen::service
