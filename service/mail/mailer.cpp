/*
 * Picks the delivery route from the settings; the SMTP credentials are read from the environment
 * only when a server URL is set.
 */
#include "mail/mailer.h"

#include "mail/outbox_mailer.h"
#include "mail/smtp_mailer.h"

namespace glimmerfen::service {

std::unique_ptr<mailer> make_mailer(const mail_settings& settings) {
    if (settings.smtp_url) {
        return std::make_unique<smtp_mailer>(*settings.smtp_url,
                                             smtp_credentials_from_environment());
    }
    return std::make_unique<outbox_mailer>(settings.outbox_dir);
}

}  // namespace glimmerfen::service
