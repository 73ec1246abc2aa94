#include "restriction_watch.h"

#include <filesystem>
#include <fstream>

#include "data_folder.h"
#include "storage/sqlite/sqlite_connection.h"

namespace glimmerfen::service {

namespace {

constexpr std::uintmax_t MARKER_RESTART_BYTES = 64 * 1024;

std::string marker_path(const std::string& data_dir) {
    return data_dir + "/restrictions-changed";
}

std::optional<marker_stamp> marker_stamp_of(const std::string& path) {
    std::error_code error;
    auto modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    return marker_stamp{modified, size};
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
    auto modified = marker_stamp_of(marker_path(data_dir_));
    if (!first_ && modified == seen_) {
        return std::nullopt;
    }
    // The time is taken before the scan: a change made during it moves the marker again. A scan
    // that fails counts as done too, so that a damaged database is not read again every second.
    seen_ = modified;
    first_ = false;
    return restricted_accounts(data_dir_);
}

restriction_marker_news::restriction_marker_news(const std::string& data_dir)
    : path_(marker_path(data_dir)), seen_(marker_stamp_of(path_)) {}

session_news restriction_marker_news::take_news() {
    session_news news;
    auto modified = marker_stamp_of(path_);
    std::lock_guard lock(mutex_);
    if (modified != seen_) {
        // The operator command wrote the database before it touched the marker, so whatever is
        // read after this news already holds the change.
        seen_ = modified;
        news.restrictions_changed = true;
    }
    return news;
}

void note_restriction_change(const std::string& data_dir) {
    // Each change adds a line, so the marker's size moves even where its time does not: some
    // systems keep a file's time to the second, and a restriction lifted within the second it was
    // set would otherwise go unseen. Started afresh now and then, so it never grows far.
    auto path = marker_path(data_dir);
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    auto mode = !error && size < MARKER_RESTART_BYTES ? std::ios::app : std::ios::trunc;
    std::ofstream(path, mode) << "restrictions changed\n";
}

}  // namespace glimmerfen::service
