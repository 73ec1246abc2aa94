#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "leaderboard/redis_connection.h"

namespace glimmerfen::service {

// Connections for the server's worker threads: each request borrows one and gives it back, so
// that requests reach Redis side by side. A connection that failed is dropped, and the next
// borrower connects afresh, so the service follows a Redis server that restarted.
class redis_pool {
  public:
    explicit redis_pool(redis_settings settings, std::size_t idle_limit = 16);

    class lease {
      public:
        lease(redis_pool& pool, std::unique_ptr<redis_connection> connection);
        ~lease();
        lease(lease&&) = default;
        lease(const lease&) = delete;
        lease& operator=(const lease&) = delete;
        redis_connection* operator->() const { return connection_.get(); }
        redis_connection& operator*() const { return *connection_; }

      private:
        redis_pool* pool_;
        std::unique_ptr<redis_connection> connection_;
    };

    // Throws redis_error when no connection can be made.
    lease borrow();
    const redis_settings& settings() const { return settings_; }

    // Runs `work` on a borrowed connection. A pooled connection may have died with a Redis
    // restart: when it fails, `work` runs once more on a new one, so it must be safe to repeat.
    template <class Work>
    auto run(Work work) {
        for (int attempt = 0;; ++attempt) {
            auto connection = borrow();
            try {
                return work(*connection);
            } catch (const redis_error&) {
                if (!connection->broken() || attempt > 0) {
                    throw;
                }
            }
        }
    }

  private:
    void give_back(std::unique_ptr<redis_connection> connection);

    redis_settings settings_;
    std::size_t idle_limit_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<redis_connection>> idle_;
};

}  // namespace glimmerfen::service
