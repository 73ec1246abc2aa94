#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pqxx/connection>

namespace glimmerfen::service {

class postgres_storage;

// The PostgreSQL form of restriction_watch: operator commands may run on any machine, so they
// tell running instances through a notification (LISTEN/NOTIFY) rather than a marker file. A
// lost connection is opened again, and the restrictions read anew, since notifications sent
// meanwhile are gone.
class postgres_restriction_watch {
  public:
    postgres_restriction_watch(std::string url, postgres_storage& store);
    ~postgres_restriction_watch();

    // The accounts restricted now: at the first call, then only after a change was announced.
    std::optional<std::vector<std::int64_t>> restricted_if_changed();

  private:
    class receiver;

    void listen();

    std::string url_;
    postgres_storage& store_;
    std::unique_ptr<pqxx::connection> connection_;
    std::unique_ptr<receiver> receiver_;
    bool changed_ = true;
};

}  // namespace glimmerfen::service
