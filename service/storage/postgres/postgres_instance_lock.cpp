#include "storage/postgres/postgres_instance_lock.h"

#include <stdexcept>

#include <pqxx/pqxx>

#include "service_urls.h"
#include "storage/postgres/postgres_connection_pool.h"

namespace glimmerfen::service {

namespace {

// Any number of this service's own; advisory locks are per database, so services on other
// databases of the same server never meet it.
constexpr std::int64_t INSTANCE_LOCK = 0x676c696d6d02;

std::string refusal(const std::string& database, postgres_instance_lock::kind wanted) {
    if (wanted == postgres_instance_lock::kind::sole) {
        return "another glimmerfen-service already serves the database " + database +
               ". Without --leaderboard the ranking lives in one process, so only one instance "
               "may serve a database: stop the other one, or start every instance with the same "
               "--leaderboard redis://host:port";
    }
    return "a glimmerfen-service without --leaderboard already serves the database " + database +
           ". Its ranking lives in its own process, so no other instance may join it: restart "
           "it with the same --leaderboard first";
}

}  // namespace

postgres_instance_lock::postgres_instance_lock(const std::string& url, kind wanted)
    : connection_(open_postgres_connection(url)) {
    pqxx::nontransaction work(*connection_);
    const char* query = wanted == kind::sole ? "SELECT pg_try_advisory_lock($1)"
                                             : "SELECT pg_try_advisory_lock_shared($1)";
    if (!work.exec_params(query, INSTANCE_LOCK)[0][0].as<bool>()) {
        throw std::runtime_error(refusal(printable_database_url(url), wanted));
    }
}

// Closing the connection releases the lock.
postgres_instance_lock::~postgres_instance_lock() = default;

}  // namespace glimmerfen::service
