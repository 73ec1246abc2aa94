#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <pqxx/pqxx>

namespace glimmerfen::service {

// A database that could not be reached: no connection could be opened, or none came free in time.
class database_unreachable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Statements prepared on every connection, by name.
struct prepared_statement {
    const char* name;
    std::string sql;
};

// Connections to one PostgreSQL database, shared by the server's threads: each call borrows one
// for the length of one transaction. Connections are opened on demand up to `most`. A broken one
// is dropped with every idle one (a restarted server broke them all) and replaced on demand.
class postgres_connection_pool {
  public:
    postgres_connection_pool(std::string url, std::vector<prepared_statement> statements,
                             std::size_t most);
    ~postgres_connection_pool();
    postgres_connection_pool(const postgres_connection_pool&) = delete;
    postgres_connection_pool& operator=(const postgres_connection_pool&) = delete;

    // Runs `body` in a `Transaction` (pqxx::work, or pqxx::nontransaction for one statement) on
    // a borrowed connection. `body` commits; what it leaves uncommitted is rolled back. A
    // serialisation failure or deadlock (40001, 40P01), or a connection lost before a
    // transaction's commit, runs `body` again, a few times at most; other failures reach the
    // caller. A statement outside a transaction whose connection broke may have run, so it is
    // never repeated.
    template <typename Transaction, typename Body>
    auto run(Body&& body) {
        for (int attempt = 1;; ++attempt) {
            auto borrowed = borrow();
            try {
                Transaction transaction(*borrowed.connection);
                return body(transaction);
            } catch (const pqxx::in_doubt_error&) {
                throw;
            } catch (const pqxx::statement_completion_unknown&) {
                throw;
            } catch (const pqxx::transaction_rollback&) {
                if (attempt >= MAX_ATTEMPTS) {
                    throw;
                }
            } catch (const pqxx::broken_connection&) {
                borrowed.broken = true;
                if (std::is_same_v<Transaction, pqxx::nontransaction> || attempt >= MAX_ATTEMPTS) {
                    throw;
                }
            }
        }
    }

    // One trivial query on a pooled connection, for the readiness check. Waits at most `limit`
    // for a connection to come free, for a new one to connect and for the query to run, and is
    // never repeated; throws with the reason.
    void ping(std::chrono::seconds limit);

    // The address as logs may show it: no user, no password, no parameters.
    const std::string& printable_url() const { return printable_url_; }

  private:
    static constexpr int MAX_ATTEMPTS = 5;

    struct borrowed_connection {
        postgres_connection_pool* pool = nullptr;
        std::unique_ptr<pqxx::connection> connection;
        bool broken = false;
        borrowed_connection() = default;
        borrowed_connection(borrowed_connection&& other) noexcept
            : pool(std::exchange(other.pool, nullptr)),
              connection(std::move(other.connection)),
              broken(other.broken) {}
        borrowed_connection& operator=(borrowed_connection&&) = delete;
        ~borrowed_connection();
    };

    using deadline = std::chrono::steady_clock::time_point;

    // Without a deadline, waits as long as it takes for a connection to come free.
    borrowed_connection borrow(std::optional<deadline> until = std::nullopt);
    std::unique_ptr<pqxx::connection> open(const std::string& url);
    void give_back(std::unique_ptr<pqxx::connection> connection, bool broken);

    std::string url_;
    // url_ with a connect timeout of its own, for connections the readiness check opens.
    std::string quick_url_;
    std::string printable_url_;
    std::vector<prepared_statement> statements_;
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t open_ = 0;
};

// Throws database_unreachable, with a message naming the database but no credential, when the
// connection cannot be opened.
std::unique_ptr<pqxx::connection> open_postgres_connection(const std::string& url);

}  // namespace glimmerfen::service
