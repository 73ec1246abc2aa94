/*
 * Lends Redis connections: borrow takes an idle one or connects, and the lease's destructor gives
 * it back, so a lease must not outlive its pool.
 */
#include "leaderboard/redis_pool.h"

namespace glimmerfen::service {

redis_pool::redis_pool(redis_settings settings, std::size_t idle_limit)
    : settings_(std::move(settings)), idle_limit_(idle_limit) {}

redis_pool::lease::lease(redis_pool& pool, std::unique_ptr<redis_connection> connection)
    : pool_(&pool), connection_(std::move(connection)) {}

redis_pool::lease::~lease() {
    // A lease that was moved from has nothing to return.
    if (connection_) {
        pool_->give_back(std::move(connection_));
    }
}

redis_pool::lease redis_pool::borrow() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return lease(*this, std::move(connection));
        }
    }
    // Outside the lock, so a slow connect does not hold up other borrowers.
    return lease(*this, std::make_unique<redis_connection>(settings_));
}

void redis_pool::give_back(std::unique_ptr<redis_connection> connection) {
    std::lock_guard lock(mutex_);
    if (connection->broken()) {
        // The others most likely went down with it (a restart of Redis).
        idle_.clear();
        return;
    }
    // Beyond the limit the connection is closed: of 20 given back to an empty pool with a limit of
    // 16, 4 are dropped.
    if (idle_.size() < idle_limit_) {
        idle_.push_back(std::move(connection));
    }
}

}  // namespace glimmerfen::service
