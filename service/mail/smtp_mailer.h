#pragma once

#include <optional>
#include <string>

#include "mail/mailer.h"

namespace glimmerfen::service {

struct smtp_credentials {
    std::string user;
    std::string password;
};

// GLIMMERFEN_SMTP_USER / GLIMMERFEN_SMTP_PASSWORD: secrets stay off the command line, where
// every user of the machine could read them.
std::optional<smtp_credentials> smtp_credentials_from_environment();

// Sends through an SMTP server with libcurl. smtps:// speaks TLS from the start; smtp:// upgrades
// with STARTTLS when the server offers it, and insists on it when credentials would be sent.
class smtp_mailer : public mailer {
  public:
    smtp_mailer(std::string url, std::optional<smtp_credentials> credentials);
    void send(const mail_message& mail) override;

  private:
    std::string url_;
    std::optional<smtp_credentials> credentials_;
};

}  // namespace glimmerfen::service
