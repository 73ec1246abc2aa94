#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "storage/session_news.h"
#include "storage/storage.h"

namespace glimmerfen::service {

class postgres_serving;
class restriction_watch;
class restriction_marker_news;

// The storage a running service serves from, and what comes with each kind: the SQLite file in
// the data folder, or a PostgreSQL database (--database) that other instances may share.
class served_storage {
  public:
    // Readies the data folder or connects, brings the schema up to date and, on PostgreSQL,
    // makes sure no instance of the other kind serves the database. Throws with the reason.
    explicit served_storage(const run_options& options);
    ~served_storage();

    storage& store();
    // The accounts restricted now: at the first call, then after an operator changed one.
    std::optional<std::vector<std::int64_t>> restricted_if_changed();
    // What other processes changed, for the sessions kept in memory.
    session_news_source& news();

  private:
    std::unique_ptr<storage> file_store_;
    std::unique_ptr<restriction_watch> file_watch_;
    std::unique_ptr<restriction_marker_news> file_news_;
    std::unique_ptr<postgres_serving> database_;
};

// For the operator commands: the storage of an existing data folder, or the database given.
std::unique_ptr<storage> open_existing_storage(const std::optional<std::string>& database_url,
                                               const std::string& data_dir);

}  // namespace glimmerfen::service
