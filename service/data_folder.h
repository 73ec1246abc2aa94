#pragma once

#include <string>

namespace glimmerfen::service {

std::string database_path(const std::string& data_dir);
std::string outbox_path(const std::string& data_dir);

struct data_folder_choices {
    // Create the tables even though the folder was served before (its database was lost).
    bool init = false;
    // Serve a database that fails its integrity check, with a warning instead of a refusal.
    bool allow_damaged = false;
};

// Readies the data folder for serving, or throws std::runtime_error with one line saying why
// it cannot be served. A missing folder is created (0700). A folder counts as new until its
// outbox/ exists, which the service creates only once the tables are in place: a database that
// is missing or empty in a folder that was served before is refused rather than silently
// started empty (every player would be lost and their addresses free to register again).
// Read-only folders and databases are refused, as is a database that fails PRAGMA quick_check.
void prepare_data_folder(const std::string& data_dir, const data_folder_choices& choices);
// Marks the folder as served; called once the tables are in place.
void create_outbox(const std::string& data_dir);

// For the operator commands: throws unless the folder holds a database with tables, so that a
// mistyped --data-dir or a lost database never gets an empty one made in its place.
void require_existing_database(const std::string& data_dir);

}  // namespace glimmerfen::service
