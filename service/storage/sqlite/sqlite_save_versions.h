#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "storage/save_versions.h"
#include "storage/sqlite/sqlite_connection.h"

namespace glimmerfen::service {

// The save_versions table of an SQLite database. Callers hold the storage's mutex, and a
// transaction wherever a version is added.
class sqlite_save_versions {
  public:
    explicit sqlite_save_versions(sqlite3* db);

    // Keeps `replaced`, the account's save that the caller is about to overwrite, and prunes the
    // account's versions.
    void keep(std::int64_t account_id, const stored_save& replaced, std::int64_t now);
    std::vector<save_version> list(std::int64_t account_id);
    std::optional<found_version> find(std::int64_t version_id);

  private:
    sqlite_statement insert_;
    sqlite_statement prune_;
    sqlite_statement list_;
    sqlite_statement find_;
};

}  // namespace glimmerfen::service
