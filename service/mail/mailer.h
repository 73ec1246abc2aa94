#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "mail/mail_message.h"

namespace glimmerfen::service {

class mail_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Delivers one message or throws mail_error.
class mailer {
  public:
    virtual ~mailer() = default;
    virtual void send(const mail_message& mail) = 0;
};

struct mail_settings {
    std::string outbox_dir;
    std::optional<std::string> smtp_url;
    std::string mail_from;
};

// SMTP when a server is configured, otherwise the outbox folder.
std::unique_ptr<mailer> make_mailer(const mail_settings& settings);

}  // namespace glimmerfen::service
