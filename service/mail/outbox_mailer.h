#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "mail/mailer.h"

namespace glimmerfen::service {

// Writes each mail to <dir>/<utc-time>-<n>.eml and names the file on standard output, for
// machines without a mail server (a single player's own service, tests, development).
class outbox_mailer : public mailer {
  public:
    explicit outbox_mailer(std::string dir);
    void send(const mail_message& mail) override;

  private:
    std::string next_path(std::time_t now);

    std::string dir_;
    std::mutex mutex_;
    std::uint64_t sequence_ = 0;
};

}  // namespace glimmerfen::service
