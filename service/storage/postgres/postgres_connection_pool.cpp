#include "storage/postgres/postgres_connection_pool.h"

#include <stdexcept>

#include "service_urls.h"

namespace glimmerfen::service {

std::unique_ptr<pqxx::connection> open_postgres_connection(const std::string& url) {
    try {
        return std::make_unique<pqxx::connection>(url);
    } catch (const pqxx::broken_connection& error) {
        // libpq's message names host, port and user, never the password.
        throw std::runtime_error("cannot connect to the database " + printable_database_url(url) +
                                 ": " + error.what());
    }
}

postgres_connection_pool::postgres_connection_pool(std::string url,
                                                   std::vector<prepared_statement> statements,
                                                   std::size_t most)
    : url_(std::move(url)),
      printable_url_(printable_database_url(url_)),
      statements_(std::move(statements)),
      most_(most) {}

postgres_connection_pool::~postgres_connection_pool() = default;

postgres_connection_pool::borrowed_connection::~borrowed_connection() {
    if (pool) {
        pool->give_back(std::move(connection), broken);
    }
}

std::unique_ptr<pqxx::connection> postgres_connection_pool::open() {
    auto connection = open_postgres_connection(url_);
    for (const auto& statement : statements_) {
        connection->prepare(statement.name, statement.sql);
    }
    return connection;
}

postgres_connection_pool::borrowed_connection postgres_connection_pool::borrow() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || open_ < most_; });
    borrowed_connection borrowed;
    if (!idle_.empty()) {
        borrowed.connection = std::move(idle_.back());
        idle_.pop_back();
    } else {
        ++open_;
        lock.unlock();
        try {
            borrowed.connection = open();
        } catch (...) {
            lock.lock();
            --open_;
            returned_.notify_one();
            throw;
        }
    }
    borrowed.pool = this;
    return borrowed;
}

void postgres_connection_pool::give_back(std::unique_ptr<pqxx::connection> connection,
                                         bool broken) {
    std::lock_guard lock(mutex_);
    if (broken || !connection || !connection->is_open()) {
        open_ -= 1 + idle_.size();
        idle_.clear();
    } else {
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
}

}  // namespace glimmerfen::service
