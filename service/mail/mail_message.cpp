/*
 * Composes the verification mail and renders a message as the text that travels. The composer only
 * fills in the fields; rendering adds the headers, a date and a fresh Message-ID, then converts
 * the line ends in one last pass. Up to that pass headers and body use a bare \n, so text that
 * already held \r\n would leave with a doubled \r.
 */
#include "mail/mail_message.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace glimmerfen::service {

namespace {

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January), so the order matters. The names are
// fixed in English, as mail dates require, where strftime would follow the locale.
constexpr std::array<const char*, 7> WEEKDAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Minutes are used only when they come out even: 600 gives "10 minutes", 60 gives "1 minute", but
// 90 stays "90 seconds".
std::string lifetime_text(std::int64_t seconds) {
    if (seconds % 60 == 0) {
        auto minutes = seconds / 60;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string message_id(const std::string& from) {
    // 16 random bytes become 32 hex digits, and the ending NUL makes the buffer 33.
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::array<char, 33> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    auto at = from.find('@');
    std::string domain = at == std::string::npos ? "glimmerfen" : from.substr(at + 1);
    return "<" + std::string(hex.data()) + "@" + domain + ">";
}

// Bodies are written with plain line ends; on the wire every line ends in CRLF.
std::string with_crlf(std::string_view text) {
    std::string result;
    // A guess of one line end per 40 characters; a text with more of them only costs a
    // reallocation.
    result.reserve(text.size() + text.size() / 40);
    for (char c : text) {
        if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

mail_message verification_mail(const std::string& from, const std::string& to,
                               const std::string& code, std::int64_t lifetime_seconds) {
    return {from, to, "Your Glimmerfen verification code",
            "Welcome to Glimmerfen!\n\n"
            "Your verification code is: " +
                code +
                "\n\n"
                "Enter it in the game to finish creating your account. The code expires in " +
                lifetime_text(lifetime_seconds) +
                ".\n\n"
                "If you did not ask for a Glimmerfen account, you can ignore this mail.\n"};
}

std::string rfc5322_date(std::time_t now) {
    std::tm utc{};
    // gmtime_r fills our own struct, so threads rendering mail at once do not share gmtime's
    // static one.
    gmtime_r(&now, &utc);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d +0000",
                  WEEKDAYS[static_cast<size_t>(utc.tm_wday)], utc.tm_mday,
                  MONTHS[static_cast<size_t>(utc.tm_mon)], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text.data();
}

std::string render_mail(const mail_message& mail, std::time_t now) {
    std::string headers = "From: Glimmerfen <" + mail.from + ">\n" + "To: <" + mail.to + ">\n" +
                          "Subject: " + mail.subject + "\n" + "Date: " + rfc5322_date(now) + "\n" +
                          "Message-ID: " + message_id(mail.from) + "\n" +
                          "MIME-Version: 1.0\n"
                          "Content-Type: text/plain; charset=utf-8\n"
                          "Content-Transfer-Encoding: 8bit\n"
                          "\n";
    return with_crlf(headers + mail.body);
}

}  // namespace glimmerfen::service
