/*
 * Carries out the one-off operator commands, each opening the storage itself, doing its work and
 * returning 0 for success or 1 with a reason on standard error. The account commands open existing
 * storage, normalise the address and report an unknown account before anything else; the
 * restriction commands then also notify running services. Seeding is the exception: it may create
 * its storage, and it insists on finding no accounts there.
 */
#include "operator_commands.h"

#include <cmath>
#include <ctime>
#include <iomanip>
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

// Players handed to the storage in one call, which bounds how many are held in memory here.
// Seeding 120,000 players takes calls of 50,000, 50,000 and 20,000.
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

// Unlike the other commands, which open existing storage, seeding may start from nothing. The
// folder is prepared first because SQLite creates a missing database file but not the folder
// around it.
std::unique_ptr<storage> open_for_seeding(const seed_options& options) {
    if (options.database_url) {
        return open_postgres_storage(*options.database_url, false);
    }
    prepare_data_folder(options.data_dir, {});
    return std::make_unique<sqlite_storage>(database_path(options.data_dir));
}

// For messages: a database URL is shown only in its printable form.
std::string seeded_place(const seed_options& options) {
    return options.database_url ? printable_database_url(*options.database_url)
                                : database_path(options.data_dir);
}

int report_unknown(const std::string& email) {
    std::cerr << "glimmerfen-service: no account with the address " << email << std::endl;
    return 1;
}

// "2026-12-15 07:20:42 UTC": support staff compare it with what the player remembers.
std::string utc_text(std::int64_t seconds) {
    auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    // The text takes 23 characters and a terminating zero for a four-digit year, so 32 leaves
    // room. The date column in print_versions is 23 wide to match.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

void print_versions(const std::vector<save_version>& versions) {
    // A width applies to the next item only, while left and right stay in force until changed;
    // hence the switch back to right after the date. The widths here must equal those of the rows
    // below, or the headings drift from their columns.
    std::cout << std::setw(10) << "version"
              << "  " << std::setw(23) << std::left << "saved at" << std::right << std::setw(10)
              << "bytes" << std::setw(22) << "bubbles" << std::setw(20) << "diamonds"
              << std::setw(20) << "rubies"
              << "\n";
    for (const auto& version : versions) {
        std::cout << std::setw(10) << version.id << "  " << std::setw(23) << std::left
                  << utc_text(version.saved_at) << std::right << std::setw(10) << version.bytes
                  << std::setw(22) << version.bubbles << std::setw(20) << version.diamonds
                  << std::setw(20) << version.rubies << "\n";
    }
    std::cout << std::flush;
}

// Any outcome other than damaged or not_yours is worded as a missing version, so a new
// save_restored value needs its own branch here to be told apart.
int report_unrestored(const restore_save_options& options, const std::string& email,
                      save_restored outcome) {
    std::cerr << "glimmerfen-service: ";
    if (outcome == save_restored::damaged) {
        std::cerr << "version " << options.version << " cannot be read; nothing was changed";
    } else if (outcome == save_restored::not_yours) {
        std::cerr << "version " << options.version << " belongs to another account, not " << email;
    } else {
        std::cerr << email << " has no kept version " << options.version << " (see save-versions)";
    }
    std::cerr << std::endl;
    return 1;
}

// Bubble counts spread over many orders of magnitude, as real balances are.
std::vector<seeded_player> seed_batch(std::int64_t first, std::int64_t count,
                                      std::mt19937_64& random) {
    // Drawing the natural logarithm evenly and raising e to it makes each power of ten equally
    // likely. The range is 0 to about 27.6, so counts run from 1 to about 1e12; a draw of 13.8155
    // gives roughly a million. An even draw of the count itself would put nine players in ten
    // above 1e11.
    std::uniform_real_distribution<double> exponent(0.0, std::log(SEED_TOP_BUBBLES));
    std::vector<seeded_player> batch;
    batch.reserve(static_cast<std::size_t>(count));
    // Numbers continue from batch to batch, so addresses stay unique within a run: a first of
    // 50,001 and a count of 50,000 give seed-50001 to seed-100000.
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
    // A false answer is reported as an unknown account, and running services are then not told, as
    // nothing has changed for them.
    if (!store->set_restriction(email, restriction{options.status, options.message})) {
        return report_unknown(email);
    }
    // Told only after the change is stored, so that a service that reacts at once finds the new
    // state.
    tell_running_services(options.database_url, options.data_dir);
    std::cout << "Account " << email << " is now " << options.status << std::endl;
    return 0;
}

int unrestrict_account(const unrestrict_options& options) {
    auto store = open_existing_storage(options.database_url, options.data_dir);
    auto email = normalise_email(options.email);
    // An empty restriction lifts the present one, through the same call that sets it.
    if (!store->set_restriction(email, std::nullopt)) {
        return report_unknown(email);
    }
    tell_running_services(options.database_url, options.data_dir);
    std::cout << "Account " << email << " is no longer restricted" << std::endl;
    return 0;
}

int list_save_versions(const save_versions_options& options) {
    auto store = open_existing_storage(options.database_url, options.data_dir);
    auto email = normalise_email(options.email);
    auto player = store->find_account(email);
    if (!player) {
        return report_unknown(email);
    }
    auto versions = store->save_versions(player->id);
    // An account without earlier saves is a normal answer with exit status 0; only an unknown
    // account is a failure.
    if (versions.empty()) {
        std::cout << "No earlier saves are kept for " << email << std::endl;
        return 0;
    }
    std::cout << "Earlier saves of " << email << ", newest first:\n";
    print_versions(versions);
    return 0;
}

int restore_save_version(const restore_save_options& options) {
    auto store = open_existing_storage(options.database_url, options.data_dir);
    auto email = normalise_email(options.email);
    auto player = store->find_account(email);
    if (!player) {
        return report_unknown(email);
    }
    // The player's id goes along with the version number, so a version belonging to someone else
    // comes back as not_yours instead of being restored into this account.
    auto result = store->restore_save(player->id, options.version, system_unix_time());
    if (result.outcome != save_restored::restored) {
        return report_unrestored(options, email, result.outcome);
    }
    const auto& version = result.version;
    std::cout << "Restored version " << version.id << " (saved " << utc_text(version.saved_at)
              << ": " << version.bubbles << " bubbles, " << version.diamonds << " diamonds, "
              << version.rubies << " rubies) as the save of " << email
              << "; the save it replaced is kept as the newest version" << std::endl;
    return 0;
}

int seed_leaderboard(const seed_options& options) {
    auto store = open_for_seeding(options);
    // Numbering starts at seed-1 in every run, so a second run into the same storage would repeat
    // the addresses of the first. The check comes before any write.
    if (store->account_count() != 0) {
        std::cerr << "glimmerfen-service: " << seeded_place(options)
                  << " already has accounts; seed a new data folder or database" << std::endl;
        return 1;
    }
    // The number of players is also the seed of the generator, so runs with the same number on the
    // same standard library draw the same bubble counts.
    std::mt19937_64 random(options.players);
    auto now = system_unix_time();
    for (std::int64_t done = 0; done < options.players;) {
        // The last batch may be smaller. The type is spelled out because the two arguments differ
        // in type and std::min could not deduce one.
        auto count = std::min<std::int64_t>(SEED_BATCH, options.players - done);
        store->seed_players(seed_batch(done + 1, count, random), now);
        done += count;
    }
    std::cout << "Seeded " << options.players << " players into " << seeded_place(options)
              << std::endl;
    return 0;
}

}  // namespace glimmerfen::service
