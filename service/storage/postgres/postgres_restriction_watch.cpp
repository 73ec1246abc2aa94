#include "storage/postgres/postgres_restriction_watch.h"

#include <charconv>

#include <pqxx/pqxx>

#include "storage/postgres/postgres_connection_pool.h"
#include "storage/postgres/postgres_storage.h"

namespace glimmerfen::service {

namespace {

// A half-open connection (the database's machine gone without a word) would otherwise look like
// a quiet one for hours; with these, its round trips fail within about ten seconds.
std::string with_keepalives(const std::string& url) {
    auto separator = url.find('?') == std::string::npos ? "?" : "&";
    return url + separator +
           "keepalives=1&keepalives_idle=5&keepalives_interval=2&keepalives_count=3";
}

}  // namespace

// Runs inside the turn that reads the connection, and records under the lock.
class postgres_restriction_watch::receiver : public pqxx::notification_receiver {
  public:
    receiver(pqxx::connection& connection, const char* channel, postgres_restriction_watch& watch)
        : pqxx::notification_receiver(connection, channel), watch_(watch) {}

    void operator()(const std::string& payload, int) override {
        std::lock_guard lock(watch_.mutex_);
        if (channel() == RESTRICTION_CHANNEL) {
            watch_.changed_ = true;
            watch_.news_.restrictions_changed = true;
            return;
        }
        std::int64_t account_id = 0;
        auto [end, error] =
            std::from_chars(payload.data(), payload.data() + payload.size(), account_id);
        if (error == std::errc() && end == payload.data() + payload.size()) {
            watch_.news_.sessions_ended.push_back(account_id);
        } else {
            // Not from this service's statements: forgetting every session is always safe.
            watch_.news_.restrictions_changed = true;
        }
    }

  private:
    postgres_restriction_watch& watch_;
};

// Exclusive use of the connection while it lives.
class postgres_restriction_watch::turn {
  public:
    explicit turn(postgres_restriction_watch& watch) : watch_(watch) {
        std::unique_lock lock(watch_.mutex_);
        watch_.turn_over_.wait(lock, [this] { return !watch_.in_turn_; });
        watch_.in_turn_ = true;
    }
    ~turn() {
        {
            std::lock_guard lock(watch_.mutex_);
            watch_.in_turn_ = false;
        }
        watch_.turn_over_.notify_all();
    }
    turn(const turn&) = delete;
    turn& operator=(const turn&) = delete;

  private:
    postgres_restriction_watch& watch_;
};

postgres_restriction_watch::postgres_restriction_watch(std::string url, postgres_storage& store)
    : url_(with_keepalives(url)), store_(store) {
    listen();
    connected_ = true;
}

postgres_restriction_watch::~postgres_restriction_watch() {
    drop_connection();
}

void postgres_restriction_watch::listen() {
    drop_connection();
    connection_ = open_postgres_connection(url_);
    // A connection the library quietly opened again would have missed what was sent meanwhile;
    // a lost one must be seen as lost. libpqxx 6 reconnects by itself unless told not to (the
    // call is deprecated only because libpqxx 7 never does).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    connection_->inhibit_reactivation(true);
#pragma GCC diagnostic pop
    // Each receiver has sent its LISTEN when made: what commits from here on is heard.
    restrictions_ = std::make_unique<receiver>(*connection_, RESTRICTION_CHANNEL, *this);
    sessions_ = std::make_unique<receiver>(*connection_, SESSION_CHANNEL, *this);
}

void postgres_restriction_watch::drop_connection() {
    restrictions_.reset();
    sessions_.reset();
    connection_.reset();
}

bool postgres_restriction_watch::round_trip() {
    if (!connection_) {
        return false;
    }
    try {
        pqxx::nontransaction work(*connection_);
        work.exec("SELECT 1");
        work.commit();
    } catch (const std::exception&) {
        drop_connection();
        return false;
    }
    return hear();
}

bool postgres_restriction_watch::hear() {
    if (!connection_) {
        return false;
    }
    try {
        connection_->get_notifs();
        if (connection_->is_open()) {
            return true;
        }
    } catch (const std::exception&) {
    }
    drop_connection();
    return false;
}

// Under the lock. Kept until taken, also across a new connection: whoever keeps sessions in
// memory must learn that news may have been lost in between.
void postgres_restriction_watch::note_lost() {
    connected_ = false;
    changed_ = true;
    news_ = {};
    news_.listening = false;
}

void postgres_restriction_watch::catch_up() {
    std::unique_lock lock(mutex_);
    auto wanted = begun_ + 1;
    while (finished_ < wanted) {
        if (in_turn_) {
            turn_over_.wait(lock);
            continue;
        }
        in_turn_ = true;
        auto mine = ++begun_;
        lock.unlock();
        bool heard = round_trip();
        lock.lock();
        if (!heard) {
            note_lost();
        }
        finished_ = mine;
        in_turn_ = false;
        turn_over_.notify_all();
    }
}

session_news postgres_restriction_watch::take_news() {
    std::lock_guard lock(mutex_);
    auto taken = std::exchange(news_, session_news{});
    if (!connected_) {
        taken.listening = false;
        news_.listening = false;
    }
    return taken;
}

std::optional<std::vector<std::int64_t>> postgres_restriction_watch::restricted_if_changed() {
    {
        turn own(*this);
        bool was_connected = connection_ != nullptr;
        bool heard = false;
        if (was_connected) {
            heard = hear();
        } else {
            try {
                listen();
                heard = true;
            } catch (const std::exception&) {
                // Read the restrictions anyway (the storage's own connections may still work)
                // and listen again at the next look.
                drop_connection();
            }
        }
        std::lock_guard lock(mutex_);
        if (!heard) {
            note_lost();
        } else if (!was_connected) {
            connected_ = true;
            changed_ = true;
        }
        if (!changed_) {
            return std::nullopt;
        }
        // Cleared before the read: a change announced during it is read again next time. A read
        // that fails counts as done too, as with the marker file.
        changed_ = false;
    }
    return store_.restricted_accounts();
}

}  // namespace glimmerfen::service
