#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "metrics/counter.h"
#include "metrics/request_table.h"

namespace glimmerfen::service {

// How a login ended. `wrong_password` includes an unknown address: the service answers both
// alike, so that nobody learns which addresses have accounts.
enum class login_outcome { success, wrong_password, throttled, unverified };

// What an operator's monitoring reads about the running service. Counting never waits for a
// lock (see counter.h and request_table.h): saves are the busiest path.
class service_metrics {
  public:
    request_table requests;
    counter saves;
    counter save_bytes;
    counter registrations;
    counter gifts_sent;
    counter gifts_accepted;
    counter database_errors;
    connection_counters connections;

    void count_login(login_outcome outcome) { logins_[static_cast<std::size_t>(outcome)].add(); }
    std::uint64_t logins(login_outcome outcome) const {
        return logins_[static_cast<std::size_t>(outcome)].value();
    }

    // Every metric in Prometheus's text format, names beginning with glimmerfen_.
    std::string exposition() const;

  private:
    std::array<counter, 4> logins_;
};

}  // namespace glimmerfen::service
