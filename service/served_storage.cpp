/*
 * Chooses one of two storage setups at construction and hides the choice behind shared accessors.
 * With a database address, `database_` supplies the storage, the restriction changes and the
 * session news; without one, three file-based objects supply them from the data folder. The
 * operator commands make the same choice through a separate function that returns only the
 * storage.
 */
#include "served_storage.h"

#include <filesystem>

#include "data_folder.h"
#include "restriction_watch.h"
#include "storage/postgres/postgres_serving.h"
#include "storage/sqlite/sqlite_storage.h"

namespace glimmerfen::service {

served_storage::served_storage(const run_options& options) {
    if (options.database_url) {
        database_ = serve_postgres(*options.database_url, options.leaderboard_url.has_value());
        // The data folder still holds the mail outbox.
        std::filesystem::create_directories(options.data_dir);
    } else {
        // The folder is prepared before anything opens the database file or watches the folder.
        prepare_data_folder(options.data_dir, {options.init, options.allow_damaged_database});
        file_store_ = std::make_unique<sqlite_storage>(database_path(options.data_dir));
        file_watch_ = std::make_unique<restriction_watch>(options.data_dir);
        file_news_ = std::make_unique<restriction_marker_news>(options.data_dir);
    }
    // Runs for both kinds, after either branch has made sure the folder exists.
    create_outbox(options.data_dir);
}

// Defined here because the header only forward-declares the owned types, and `unique_ptr` needs
// them complete to delete them.
served_storage::~served_storage() = default;

storage& served_storage::store() {
    // The constructor fills either `database_` or all three file members, so a null `database_`
    // means the file members are set. The accessors below rely on the same rule.
    return database_ ? database_->store() : *file_store_;
}

std::optional<std::vector<std::int64_t>> served_storage::restricted_if_changed() {
    return database_ ? database_->restricted_if_changed() : file_watch_->restricted_if_changed();
}

session_news_source& served_storage::news() {
    return database_ ? database_->news() : *file_news_;
}

std::unique_ptr<storage> open_existing_storage(const std::optional<std::string>& database_url,
                                               const std::string& data_dir) {
    if (database_url) {
        return open_postgres_storage(*database_url, true);
    }
    require_existing_database(data_dir);
    return std::make_unique<sqlite_storage>(database_path(data_dir));
}

}  // namespace glimmerfen::service
