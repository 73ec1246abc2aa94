#pragma once

#include <memory>
#include <string>

#include <pqxx/connection>

namespace glimmerfen::service {

// Who may serve one PostgreSQL database together. An instance ranking players in its own memory
// must be the only one (another would rank from a different memory); instances sharing a Redis
// leaderboard may be many. The first kind holds a session-wide advisory lock alone, the second
// shares it, so the two kinds can never serve one database at once. The lock lasts as long as
// this object's connection.
class postgres_instance_lock {
  public:
    enum class kind { sole, shared };

    // Throws std::runtime_error with the reason when the database is taken.
    postgres_instance_lock(const std::string& url, kind wanted);
    ~postgres_instance_lock();

  private:
    std::unique_ptr<pqxx::connection> connection_;
};

}  // namespace glimmerfen::service
