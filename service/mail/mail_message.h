#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace glimmerfen::service {

struct mail_message {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
};

mail_message verification_mail(const std::string& from, const std::string& to,
                               const std::string& code, std::int64_t lifetime_seconds);

// The message as it travels (RFC 5322 headers, CRLF line ends), dated `now`.
std::string render_mail(const mail_message& mail, std::time_t now);

// "Thu, 01 Feb 2024 13:05:09 +0000"
std::string rfc5322_date(std::time_t now);

}  // namespace glimmerfen::service
