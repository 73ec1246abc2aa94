#include <stdexcept>

#include "storage/postgres/postgres_serving.h"

namespace glimmerfen::service {

namespace {

// The Windows build is the game's own service for one player's machine: it has no PostgreSQL
// client, only the SQLite file.
[[noreturn]] void refuse() {
    throw std::runtime_error(
        "this build of the service keeps its data in SQLite only; leave out "
        "--database");
}

}  // namespace

std::unique_ptr<postgres_serving> serve_postgres(const std::string&, bool) {
    refuse();
}

std::unique_ptr<storage> open_postgres_storage(const std::string&, bool) {
    refuse();
}

}  // namespace glimmerfen::service
