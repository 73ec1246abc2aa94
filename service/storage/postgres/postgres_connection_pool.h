#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <pqxx/pqxx>

namespace glimmerfen::service {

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

    borrowed_connection borrow();
    std::unique_ptr<pqxx::connection> open();
    void give_back(std::unique_ptr<pqxx::connection> connection, bool broken);

    std::string url_;
    std::string printable_url_;
    std::vector<prepared_statement> statements_;
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t open_ = 0;
};

// A connection that could not be opened, with a message naming the database but no credential.
std::unique_ptr<pqxx::connection> open_postgres_connection(const std::string& url);

}  // namespace glimmerfen::service
