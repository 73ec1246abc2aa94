#pragma once

#include <pqxx/pqxx>

namespace glimmerfen::service {

// Brings a PostgreSQL database to the newest schema, the same steps in the same order as on
// SQLite; the applied steps are rows of schema_migrations. Instances starting together take
// turns: each step runs under a transaction-wide advisory lock, so every step runs once.
void apply_postgres_migrations(pqxx::connection& connection);
int latest_postgres_schema_version();
// The number of steps applied so far; 0 for a database the service never served.
int applied_postgres_schema_version(pqxx::connection& connection);

}  // namespace glimmerfen::service
