#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/session_news.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// A PostgreSQL database being served: its storage, the lock that keeps instances of the other
// kind away, and the watch on restrictions set by operator commands.
class postgres_serving {
  public:
    virtual ~postgres_serving() = default;
    virtual storage& store() = 0;
    // The accounts restricted now: at the first call, then after an operator changed one.
    virtual std::optional<std::vector<std::int64_t>> restricted_if_changed() = 0;
    // What other instances and operator commands changed, for the sessions kept in memory.
    virtual session_news_source& news() = 0;
};

// Throws with the reason when this build has no PostgreSQL client, the database cannot be
// reached, or an instance of the other kind serves it. `shared_leaderboard`: this instance ranks
// players in Redis, so others may serve the database beside it.
std::unique_ptr<postgres_serving> serve_postgres(const std::string& url, bool shared_leaderboard);

// For operator commands: with `require_existing`, a database the service never served is refused.
std::unique_ptr<storage> open_postgres_storage(const std::string& url, bool require_existing);

}  // namespace glimmerfen::service
