/*
 * Decides whether a data folder can be served and refuses with an exception before any table is
 * touched. The main path creates the folder, checks that it and the files in it can be written,
 * tightens their modes, then opens an existing database to read its schema version and check it.
 * The lasting state is on disk: the version tells whether there are tables, and outbox/ tells
 * whether the folder was served before. Comparing the two separates a new folder from one that
 * lost its database, so create_outbox has to come after the tables.
 */
#include "data_folder.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/file_privacy.h"
#include "storage/sqlite/sqlite_connection.h"

namespace glimmerfen::service {

namespace {

// Suffixes added to database_path. SQLite in WAL mode keeps recent commits in -wal and its index
// in -shm, so these need the same access and privacy as the database.
constexpr const char* DATABASE_FILES[] = {"", "-wal", "-shm"};

// The error_code overload gives false instead of throwing, so a path that cannot be examined
// counts as absent, as does a dangling symlink.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// SQLite itself would open a read-only database read-only and then fail every write.
void require_writable(const std::string& path, const char* what, bool folder) {
    // The refusal is text for the operator; an empty one means that writing is possible.
    if (auto refusal = write_refusal(path, folder); !refusal.empty()) {
        throw std::runtime_error(std::string(what) + " " + path + " is read-only (" + refusal +
                                 "); the service must be able to write it");
    }
}

void check_access(const std::string& data_dir) {
    require_writable(data_dir, "the data folder", true);
    for (const auto* suffix : DATABASE_FILES) {
        auto path = database_path(data_dir) + suffix;
        // Absent files are skipped: a first start has no database yet, and SQLite creates and
        // removes the side files as it goes.
        if (exists(path)) {
            require_writable(path, "the database file", false);
        }
    }
    if (exists(outbox_path(data_dir))) {
        require_writable(outbox_path(data_dir), "the outbox folder", true);
    }
}

// A folder with folders of its own besides outbox/ is not the service's alone (the operator may
// have pointed --data-dir at /var/lib or a home folder): its mode is left as it is.
bool folder_is_ours_alone(const std::string& data_dir) {
    // A folder holding the database and outbox/ gives true; add a subfolder photos/ and it gives
    // false. A symlink to a folder does not count against it.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error) &&
            entry.path().filename() != "outbox") {
            return false;
        }
    }
    // A folder that cannot be opened yields no entries and leaves error set, so the answer is
    // false and its mode stays untouched.
    return !error;
}

void keep_folder_private(const std::string& data_dir) {
    if (folder_is_ours_alone(data_dir)) {
        keep_private(data_dir);
    }
    // The service's own files are handled by name, so they are covered even when the folder is
    // shared and keeps its mode.
    for (const auto* suffix : DATABASE_FILES) {
        keep_private(database_path(data_dir) + suffix);
    }
    keep_private(outbox_path(data_dir));
}

// quick_check answers its findings over several lines, the first only a heading.
std::string one_line(std::string text) {
    constexpr std::size_t LONGEST = 200;
    std::replace(text.begin(), text.end(), '\n', ' ');
    // A text of 250 bytes becomes 200 plus the dots, 203 in all; one of exactly 200 stays whole.
    if (text.size() > LONGEST) {
        text.resize(LONGEST);
        text += "...";
    }
    return text;
}

void check_integrity(sqlite_connection& connection, const std::string& path, bool allow_damaged) {
    std::string verdict;
    try {
        verdict = connection.query_text("PRAGMA quick_check");
    } catch (const sqlite_error& error) {
        // Damage can make the query itself fail, so the error text is taken as a finding and meets
        // the same allow_damaged choice below.
        verdict = error.what();
    }
    if (verdict == "ok") {
        return;
    }
    std::string problem = "the database " + path + " is damaged (" + one_line(verdict) + ")";
    if (!allow_damaged) {
        throw std::runtime_error(problem +
                                 "; restore it from a backup, or start with "
                                 "--allow-damaged-database to serve it as it is");
    }
    std::cerr << "glimmerfen-service: warning: " << problem << "; serving it anyway" << std::endl;
}

// The schema version of the database (0: no tables yet); opening it never creates it.
std::int64_t schema_version(sqlite_connection& connection, const std::string& path) {
    // Asked before the query, because a read-only connection could still answer it and the trouble
    // would appear at the first write.
    if (connection.read_only()) {
        throw std::runtime_error("the database " + path +
                                 " is read-only; the service must be able to write it");
    }
    try {
        return connection.query_int64("PRAGMA user_version");
    } catch (const sqlite_error& error) {
        throw std::runtime_error("cannot read the database " + path + ": " + error.what());
    }
}

}  // namespace

std::string database_path(const std::string& data_dir) {
    return data_dir + "/glimmerfen.db";
}

std::string outbox_path(const std::string& data_dir) {
    return data_dir + "/outbox";
}

void prepare_data_folder(const std::string& data_dir, const data_folder_choices& choices) {
    // An existing folder is no error here. A failure throws filesystem_error, which is a
    // std::runtime_error as the header promises.
    std::filesystem::create_directories(data_dir);
    if (!std::filesystem::is_directory(data_dir)) {
        throw std::runtime_error("the data folder " + data_dir + " is not a folder");
    }
    // Access comes before privacy, so a folder refused as read-only has had no modes changed.
    check_access(data_dir);
    keep_folder_private(data_dir);
    auto path = database_path(data_dir);
    // Stays 0 for a missing database as well as for one without tables; the last check treats the
    // two alike.
    std::int64_t version = 0;
    if (exists(path)) {
        sqlite_connection connection(path, open_mode::existing);
        version = schema_version(connection, path);
        if (version > 0) {
            check_integrity(connection, path, choices.allow_damaged);
        }
    }
    // Version 0 without outbox/ is a new folder and passes; version 0 with outbox/ needs init. A
    // version above 0 passes without outbox/, as after a start that stopped between making the
    // tables and create_outbox.
    if (version == 0 && exists(outbox_path(data_dir)) && !choices.init) {
        throw std::runtime_error(path + " is missing or empty, but " + data_dir +
                                 " was served before (it has outbox/); restore the database "
                                 "from a backup, or start once with --init to begin again with "
                                 "no players");
    }
}

// Does nothing when outbox/ already exists, so it can be repeated on later starts.
void create_outbox(const std::string& data_dir) {
    std::filesystem::create_directories(outbox_path(data_dir));
}

void require_existing_database(const std::string& data_dir) {
    auto path = database_path(data_dir);
    if (!exists(path)) {
        throw std::runtime_error("no database at " + path);
    }
    // Runs no quick_check, so a damaged database passes here as long as its version can be read.
    sqlite_connection connection(path, open_mode::existing);
    if (schema_version(connection, path) == 0) {
        throw std::runtime_error("the database " + path + " is empty");
    }
}

}  // namespace glimmerfen::service
