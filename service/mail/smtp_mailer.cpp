/*
 * Sends a rendered mail through libcurl's blocking interface. Each send makes its own handle and
 * keeps the text, the read position and the recipient list in local variables, so sends share only
 * the URL and credentials, which they just read. During curl_easy_perform libcurl pulls the text
 * through the read callback.
 */
#include "mail/smtp_mailer.h"

#include <curl/curl.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace glimmerfen::service {

namespace {

// The transfer limit covers the whole operation, connecting included, so one send blocks its
// thread for about 30 seconds at most.
constexpr long CONNECT_TIMEOUT_SECONDS = 10;
constexpr long TRANSFER_TIMEOUT_SECONDS = 30;

// Refers to the text without copying it, so the string must outlive the transfer.
struct upload {
    const std::string& text;
    std::size_t offset = 0;
};

// Called by libcurl until it returns 0, which marks the end of the mail. With 1000 bytes to send
// and room for 600, the calls return 600, 400 and 0.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* source = static_cast<upload*>(user);
    std::size_t room = size * count;
    std::size_t left = source->text.size() - source->offset;
    std::size_t chunk = left < room ? left : room;
    std::memcpy(buffer, source->text.data() + source->offset, chunk);
    source->offset += chunk;
    return chunk;
}

struct curl_cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct list_cleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A variable set to nothing counts as not set.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

}  // namespace

std::optional<smtp_credentials> smtp_credentials_from_environment() {
    const char* user = environment("GLIMMERFEN_SMTP_USER");
    if (!user) {
        return std::nullopt;
    }
    const char* password = environment("GLIMMERFEN_SMTP_PASSWORD");
    // A user without a password still yields credentials, and with them the demand for TLS.
    return smtp_credentials{user, password ? password : ""};
}

smtp_mailer::smtp_mailer(std::string url, std::optional<smtp_credentials> credentials)
    : url_(std::move(url)), credentials_(std::move(credentials)) {}

void smtp_mailer::send(const mail_message& mail) {
    std::unique_ptr<CURL, curl_cleanup> handle(curl_easy_init());
    if (!handle) {
        throw mail_error("cannot start an SMTP transfer");
    }
    std::string text = render_mail(mail, std::time(nullptr));
    upload source{text};
    std::string from = "<" + mail.from + ">";
    std::unique_ptr<curl_slist, list_cleanup> recipients(
        curl_slist_append(nullptr, ("<" + mail.to + ">").c_str()));
    // Starts zeroed, so an empty first character later shows that libcurl left no detail and the
    // general text for the code is used.
    std::array<char, CURL_ERROR_SIZE> error{};

    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl copies the string options but not this list, which must stay alive until the
    // transfer is over.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TRANSFER_TIMEOUT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, credentials_ ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    if (credentials_) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, credentials_->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials_->password.c_str());
    }
    CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        throw mail_error(std::string("SMTP delivery to ") + mail.to +
                         " failed: " + (error[0] ? error.data() : curl_easy_strerror(result)));
    }
}

}  // namespace glimmerfen::service
