#include "operator_commands.h"

#include <cmath>
#include <iostream>
#include <random>

#include "accounts/email_address.h"
#include "data_folder.h"
#include "platform/unix_time.h"
#include "restriction_watch.h"
#include "served_storage.h"
#include "service_urls.h"
#include "storage/postgres/postgres_serving.h"
#include "storage/sqlite/sqlite_storage.h"

namespace glimmerfen::service {

namespace {

constexpr std::size_t SEED_BATCH = 50'000;
constexpr double SEED_TOP_BUBBLES = 1e12;

// A running service on PostgreSQL learns of the change from the storage itself; one on SQLite
// watches a marker file in its data folder.
void tell_running_services(const std::optional<std::string>& database_url,
                           const std::string& data_dir) {
    if (!database_url) {
        note_restriction_change(data_dir);
    }
}

std::unique_ptr<storage> open_for_seeding(const seed_options& options) {
    if (options.database_url) {
        return open_postgres_storage(*options.database_url, false);
    }
    prepare_data_folder(options.data_dir, {});
    return std::make_unique<sqlite_storage>(database_path(options.data_dir));
}

std::string seeded_place(const seed_options& options) {
    return options.database_url ? printable_database_url(*options.database_url)
                                : database_path(options.data_dir);
}

int report_unknown(const std::string& email) {
    std::cerr << "glimmerfen-service: no account with the address " << email << std::endl;
    return 1;
}

// Bubble counts spread over many orders of magnitude, as real balances are.
std::vector<seeded_player> seed_batch(std::int64_t first, std::int64_t count,
                                      std::mt19937_64& random) {
    std::uniform_real_distribution<double> exponent(0.0, std::log(SEED_TOP_BUBBLES));
    std::vector<seeded_player> batch;
    batch.reserve(static_cast<std::size_t>(count));
    for (auto n = first; n < first + count; ++n) {
        auto number = std::to_string(n);
        batch.push_back({"seed-" + number + "@seed.invalid", "Seed Player " + number,
                         static_cast<std::int64_t>(std::exp(exponent(random)))});
    }
    return batch;
}

}  // namespace

int restrict_account(const restrict_options& options) {
    auto store = open_existing_storage(options.database_url, options.data_dir);
    auto email = normalise_email(options.email);
    if (!store->set_restriction(email, restriction{options.status, options.message})) {
        return report_unknown(email);
    }
    tell_running_services(options.database_url, options.data_dir);
    std::cout << "Account " << email << " is now " << options.status << std::endl;
    return 0;
}

int unrestrict_account(const unrestrict_options& options) {
    auto store = open_existing_storage(options.database_url, options.data_dir);
    auto email = normalise_email(options.email);
    if (!store->set_restriction(email, std::nullopt)) {
        return report_unknown(email);
    }
    tell_running_services(options.database_url, options.data_dir);
    std::cout << "Account " << email << " is no longer restricted" << std::endl;
    return 0;
}

int seed_leaderboard(const seed_options& options) {
    auto store = open_for_seeding(options);
    if (store->account_count() != 0) {
        std::cerr << "glimmerfen-service: " << seeded_place(options)
                  << " already has accounts; seed a new data folder or database" << std::endl;
        return 1;
    }
    std::mt19937_64 random(options.players);
    auto now = system_unix_time();
    for (std::int64_t done = 0; done < options.players;) {
        auto count = std::min<std::int64_t>(SEED_BATCH, options.players - done);
        store->seed_players(seed_batch(done + 1, count, random), now);
        done += count;
    }
    std::cout << "Seeded " << options.players << " players into " << seeded_place(options)
              << std::endl;
    return 0;
}

}  // namespace glimmerfen::service
