#pragma once

namespace glimmerfen::service {

class sqlite_connection;

// Brings the schema to the newest version; the applied version is kept in PRAGMA user_version.
void apply_migrations(sqlite_connection& connection);
int latest_schema_version();

}  // namespace glimmerfen::service
