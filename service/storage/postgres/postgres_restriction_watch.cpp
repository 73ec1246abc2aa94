#include "storage/postgres/postgres_restriction_watch.h"

#include <pqxx/pqxx>

#include "storage/postgres/postgres_connection_pool.h"
#include "storage/postgres/postgres_storage.h"

namespace glimmerfen::service {

class postgres_restriction_watch::receiver : public pqxx::notification_receiver {
  public:
    receiver(pqxx::connection& connection, bool& changed)
        : pqxx::notification_receiver(connection, RESTRICTION_CHANNEL), changed_(changed) {}
    void operator()(const std::string&, int) override { changed_ = true; }

  private:
    bool& changed_;
};

postgres_restriction_watch::postgres_restriction_watch(std::string url, postgres_storage& store)
    : url_(std::move(url)), store_(store) {
    listen();
}

postgres_restriction_watch::~postgres_restriction_watch() {
    receiver_.reset();
}

void postgres_restriction_watch::listen() {
    receiver_.reset();
    connection_ = open_postgres_connection(url_);
    receiver_ = std::make_unique<receiver>(*connection_, changed_);
}

std::optional<std::vector<std::int64_t>> postgres_restriction_watch::restricted_if_changed() {
    try {
        if (!connection_ || !connection_->is_open()) {
            listen();
            changed_ = true;
        }
        connection_->get_notifs();
    } catch (const pqxx::broken_connection&) {
        // Read the restrictions anyway (the storage's own connections may still work) and listen
        // again at the next look.
        receiver_.reset();
        connection_.reset();
        changed_ = true;
    }
    if (!changed_) {
        return std::nullopt;
    }
    // Cleared before the read: a change announced during it is read again next time. A read that
    // fails counts as done too, as with the marker file.
    changed_ = false;
    return store_.restricted_accounts();
}

}  // namespace glimmerfen::service
