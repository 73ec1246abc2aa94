#pragma once

#include <optional>
#include <string>

namespace glimmerfen::service {

// Where a PostgreSQL database is, as libpq takes it: postgresql://host:port/dbname[?params].
// The password never travels in it: libpq reads PGPASSWORD or the .pgpass file (PGPASSFILE).
// Throws usage_error when the text is no such address or carries a password; the message never
// repeats the text, which may hold one.
void check_database_url(const std::string& url);
// The address without user, password or parameters, for logs and messages.
std::string printable_database_url(const std::string& url);

// A Redis server holding the shared leaderboard: redis://host[:port][/db].
struct redis_endpoint {
    std::string host;
    int port = 6379;
    int db = 0;
};

// Throws usage_error when the text is no such address; a password is refused as for the database.
redis_endpoint parse_redis_url(const std::string& url);
std::string printable_redis_url(const redis_endpoint& endpoint);

}  // namespace glimmerfen::service
