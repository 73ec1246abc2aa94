#include "served_storage.h"

#include <filesystem>

#include "data_folder.h"
#include "postgres_instance_lock.h"
#include "postgres_restriction_watch.h"
#include "postgres_storage.h"
#include "restriction_watch.h"
#include "sqlite_storage.h"

namespace glimmerfen::service {

served_storage::served_storage(const run_options& options) {
    if (!options.database_url) {
        prepare_data_folder(options.data_dir, {options.init, options.allow_damaged_database});
        store_ = std::make_unique<sqlite_storage>(database_path(options.data_dir));
        file_watch_ = std::make_unique<restriction_watch>(options.data_dir);
    } else {
        const auto& url = *options.database_url;
        // The lock comes first: a refused instance must not touch the schema of a database that
        // another kind of instance serves.
        instance_lock_ = std::make_unique<postgres_instance_lock>(
            url, options.leaderboard_url ? postgres_instance_lock::kind::shared
                                         : postgres_instance_lock::kind::sole);
        auto postgres = std::make_unique<postgres_storage>(url);
        database_watch_ = std::make_unique<postgres_restriction_watch>(url, *postgres);
        store_ = std::move(postgres);
        // The data folder still holds the mail outbox.
        std::filesystem::create_directories(options.data_dir);
    }
    create_outbox(options.data_dir);
}

served_storage::~served_storage() = default;

std::optional<std::vector<std::int64_t>> served_storage::restricted_if_changed() {
    if (database_watch_) {
        return database_watch_->restricted_if_changed();
    }
    return file_watch_->restricted_if_changed();
}

std::unique_ptr<storage> open_existing_storage(const std::optional<std::string>& database_url,
                                               const std::string& data_dir) {
    if (database_url) {
        return std::make_unique<postgres_storage>(*database_url,
                                                  postgres_storage::schema::require_existing);
    }
    require_existing_database(data_dir);
    return std::make_unique<sqlite_storage>(database_path(data_dir));
}

}  // namespace glimmerfen::service
