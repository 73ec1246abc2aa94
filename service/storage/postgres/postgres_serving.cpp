/*
 * Puts a PostgreSQL database into service behind two factory functions. Serving takes the instance
 * lock, opens the storage and sets up the watch, and hands the three out as one object whose parts
 * live and end together. Operator commands get the storage alone, with neither lock nor watch.
 */
#include "storage/postgres/postgres_serving.h"

#include "storage/postgres/postgres_instance_lock.h"
#include "storage/postgres/postgres_restriction_watch.h"
#include "storage/postgres/postgres_storage.h"

namespace glimmerfen::service {

namespace {

class served_database : public postgres_serving {
  public:
    served_database(const std::string& url, bool shared_leaderboard)
        // The lock comes first: a refused instance must not touch the schema of a database
        // that another kind of instance serves.
        : lock_(url, shared_leaderboard ? postgres_instance_lock::kind::shared
                                        : postgres_instance_lock::kind::sole),
          store_(url),
          watch_(url, store_) {}

    storage& store() override { return store_; }
    std::optional<std::vector<std::int64_t>> restricted_if_changed() override {
        return watch_.restricted_if_changed();
    }
    session_news_source& news() override { return watch_; }

  private:
    // Members are built in this order and destroyed in reverse, so the watch goes before the
    // storage it refers to, and the lock object outlives both.
    postgres_instance_lock lock_;
    postgres_storage store_;
    postgres_restriction_watch watch_;
};

}  // namespace

std::unique_ptr<postgres_serving> serve_postgres(const std::string& url, bool shared_leaderboard) {
    return std::make_unique<served_database>(url, shared_leaderboard);
}

std::unique_ptr<storage> open_postgres_storage(const std::string& url, bool require_existing) {
    return std::make_unique<postgres_storage>(url, require_existing
                                                       ? postgres_storage::schema::require_existing
                                                       : postgres_storage::schema::create);
}

}  // namespace glimmerfen::service
