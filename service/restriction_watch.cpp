#include "restriction_watch.h"

#include <filesystem>
#include <fstream>

#include "data_folder.h"
#include "storage/sqlite/sqlite_connection.h"

namespace glimmerfen::service {

namespace {

std::string marker_path(const std::string& data_dir) {
    return data_dir + "/restrictions-changed";
}

std::optional<std::filesystem::file_time_type> modified_at(const std::string& path) {
    std::error_code error;
    auto modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return modified;
}

// Rare (at start and after an operator command), so a scan of the accounts is fine; a connection
// of its own keeps the scan away from the one that serves requests.
std::vector<std::int64_t> restricted_accounts(const std::string& data_dir) {
    sqlite_connection connection(database_path(data_dir), open_mode::existing);
    connection.execute_script("PRAGMA busy_timeout = 5000");
    sqlite_statement query(connection.handle(),
                           "SELECT id FROM accounts WHERE restriction IS NOT NULL");
    std::vector<std::int64_t> ids;
    while (query.step()) {
        ids.push_back(query.column_int64(0));
    }
    return ids;
}

}  // namespace

restriction_watch::restriction_watch(std::string data_dir) : data_dir_(std::move(data_dir)) {}

std::optional<std::vector<std::int64_t>> restriction_watch::restricted_if_changed() {
    auto modified = modified_at(marker_path(data_dir_));
    if (!first_ && modified == seen_) {
        return std::nullopt;
    }
    // The time is taken before the scan: a change made during it moves the marker again. A scan
    // that fails counts as done too, so that a damaged database is not read again every second.
    seen_ = modified;
    first_ = false;
    return restricted_accounts(data_dir_);
}

void note_restriction_change(const std::string& data_dir) {
    // Rewriting the file moves its time of change, which is all the service looks at.
    std::ofstream(marker_path(data_dir), std::ios::trunc) << "restrictions changed\n";
}

}  // namespace glimmerfen::service
