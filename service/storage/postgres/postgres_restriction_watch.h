#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pqxx/connection>

#include "storage/session_news.h"

namespace glimmerfen::service {

class postgres_storage;

// The PostgreSQL form of restriction_watch: operator commands may run on any machine, so they
// tell running instances through a notification (LISTEN/NOTIFY) rather than a marker file. The
// same connection hears of sessions that other instances ended, for the sessions this one keeps
// in memory. A lost connection is opened again at the next look for restrictions (once a
// second), and the restrictions read anew, since notifications sent meanwhile are gone; until
// then the news says it is not listening.
class postgres_restriction_watch : public session_news_source {
  public:
    postgres_restriction_watch(std::string url, postgres_storage& store);
    ~postgres_restriction_watch() override;

    // The accounts restricted now: at the first call, then only after a change was announced.
    std::optional<std::vector<std::int64_t>> restricted_if_changed();
    // A notification leaves the database server when its transaction commits, but may reach
    // this process a little later. A query on the listening connection is answered only after
    // every notification committed before it was sent, so one round trip catches up; requests
    // that arrive while one is under way share the next.
    void catch_up() override;
    session_news take_news() override;

  private:
    class receiver;
    // The connection serves one thread at a time, taking turns under mutex_ but used without
    // it, so that readers of the news never wait for a round trip.
    class turn;

    void listen();
    void drop_connection();
    // In a turn: false when the connection is lost (it is then dropped).
    bool round_trip();
    bool hear();
    void note_lost();

    std::string url_;
    postgres_storage& store_;
    std::unique_ptr<pqxx::connection> connection_;
    std::unique_ptr<receiver> restrictions_;
    std::unique_ptr<receiver> sessions_;

    std::mutex mutex_;
    std::condition_variable turn_over_;
    bool in_turn_ = false;
    // Round trips begun and finished.
    std::uint64_t begun_ = 0;
    std::uint64_t finished_ = 0;
    bool connected_ = false;
    bool changed_ = true;
    session_news news_;
};

}  // namespace glimmerfen::service
