/*
 * Lends out database connections and takes them back. `borrow` reuses an idle connection or opens
 * one while fewer than `most_` exist, and the destructor of `borrowed_connection` returns it
 * through `give_back`. `mutex_` guards `idle_` and `open_`, and `returned_` wakes a waiting
 * borrower when a connection or a free slot appears.
 */
#include "storage/postgres/postgres_connection_pool.h"

#include <stdexcept>

#include "service_urls.h"

namespace glimmerfen::service {

namespace {

// libpq rounds anything shorter up to two seconds. A later connect_timeout in the address wins
// over one the operator gave.
constexpr int QUICK_CONNECT_SECONDS = 2;

// Joins with '&' when the address already has parameters, otherwise starts them with '?'.
std::string with_connect_timeout(const std::string& url, int seconds) {
    auto separator = url.find('?') == std::string::npos ? "?" : "&";
    return url + separator + "connect_timeout=" + std::to_string(seconds);
}

}  // namespace

std::unique_ptr<pqxx::connection> open_postgres_connection(const std::string& url) {
    try {
        return std::make_unique<pqxx::connection>(url);
    } catch (const pqxx::broken_connection& error) {
        // libpq's message names host, port and user, never the password.
        throw database_unreachable("cannot connect to the database " + printable_database_url(url) +
                                   ": " + error.what());
    }
}

// The later addresses are built from the member `url_`, not from the parameter, which has been
// moved from by then. This relies on `url_` being declared first.
postgres_connection_pool::postgres_connection_pool(std::string url,
                                                   std::vector<prepared_statement> statements,
                                                   std::size_t most)
    : url_(std::move(url)),
      quick_url_(with_connect_timeout(url_, QUICK_CONNECT_SECONDS)),
      printable_url_(printable_database_url(url_)),
      statements_(std::move(statements)),
      most_(most) {}

postgres_connection_pool::~postgres_connection_pool() = default;

// A moved-from object has a null pool, so a connection goes back once. This also runs when an
// exception unwinds the borrower.
postgres_connection_pool::borrowed_connection::~borrowed_connection() {
    if (pool) {
        pool->give_back(std::move(connection), broken);
    }
}

std::unique_ptr<pqxx::connection> postgres_connection_pool::open(const std::string& url) {
    auto connection = open_postgres_connection(url);
    // Prepared statements belong to one database session, so each new connection needs them all.
    for (const auto& statement : statements_) {
        connection->prepare(statement.name, statement.sql);
    }
    return connection;
}

postgres_connection_pool::borrowed_connection postgres_connection_pool::borrow(
    std::optional<deadline> until) {
    std::unique_lock lock(mutex_);
    auto available = [this] { return !idle_.empty() || open_ < most_; };
    if (!until) {
        returned_.wait(lock, available);
    } else if (!returned_.wait_until(lock, *until, available)) {
        throw database_unreachable("every connection to the database " + printable_url_ +
                                   " stayed busy");
    }
    borrowed_connection borrowed;
    if (!idle_.empty()) {
        borrowed.connection = std::move(idle_.back());
        idle_.pop_back();
    } else {
        // The slot is counted before the lock is released, so threads connecting at once cannot
        // exceed `most_`. Connecting is slow and runs unlocked, letting others borrow and return
        // meanwhile.
        ++open_;
        lock.unlock();
        try {
            borrowed.connection = open(until ? quick_url_ : url_);
        } catch (...) {
            // `borrowed.pool` is still null here, so its destructor gives nothing back; the slot
            // must be freed by hand and a waiter told.
            lock.lock();
            --open_;
            returned_.notify_one();
            throw;
        }
    }
    borrowed.pool = this;
    return borrowed;
}

void postgres_connection_pool::ping(std::chrono::seconds limit) {
    auto borrowed = borrow(std::chrono::steady_clock::now() + limit);
    try {
        // SET LOCAL: the pooled connection keeps its usual timeout once the check is done.
        pqxx::work work(*borrowed.connection);
        // PostgreSQL reads a bare number here as milliseconds, so a limit of 3 seconds is sent as
        // 3000.
        work.exec("SET LOCAL statement_timeout = " +
                  std::to_string(std::chrono::milliseconds(limit).count()));
        work.exec("SELECT 1");
        work.commit();
    } catch (const pqxx::broken_connection&) {
        borrowed.broken = true;
        throw;
    }
}

void postgres_connection_pool::give_back(std::unique_ptr<pqxx::connection> connection,
                                         bool broken) {
    std::lock_guard lock(mutex_);
    if (broken || !connection || !connection->is_open()) {
        // `open_` counts idle and lent connections together. With 5 open and 2 idle, a broken
        // return subtracts 3 and leaves the 2 still lent out.
        open_ -= 1 + idle_.size();
        idle_.clear();
    } else {
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
}

}  // namespace glimmerfen::service
