#pragma once

#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>

#include "accounts/login_limiter.h"
#include "accounts/passwords.h"
#include "accounts/session_cache.h"
#include "mail/mailer.h"
#include "platform/unix_time.h"
#include "storage/storage.h"

namespace glimmerfen::service {

struct account_settings {
    password_cost cost = password_cost::interactive;
    std::int64_t code_lifetime_seconds = 15 * 60;
    int max_code_attempts = 5;
    std::string mail_from;
    login_limits limits;
    // A registration repeated while its code is live mails a new code at most this often.
    std::int64_t code_resend_seconds = 60;
    session_rules sessions;
    // Live sessions remembered in memory (about 500 bytes each), so that most requests read no
    // session from the database.
    std::size_t sessions_in_memory = 100'000;
};

// A refusal or acceptance with the text the player reads.
struct account_reply {
    bool success = false;
    std::string message;
};

struct login_reply {
    enum class kind { accepted, unverified, refused, throttled };
    kind outcome = kind::refused;
    std::string token;
    std::string email;
    std::string username;
    std::int64_t retry_after_seconds = 0;
};

// Registration with a mailed code, verification, login and sessions.
class account_service {
  public:
    account_service(storage& store, mailer& mail, account_settings settings,
                    unix_clock clock = system_unix_time);

    account_reply register_account(const std::string& email, const std::string& password,
                                   const std::string& username);
    account_reply confirm(const std::string& email, const std::string& code);
    // `peer` is the network address the login came from; failures are limited per address too.
    login_reply login(const std::string& email, const std::string& password,
                      const std::string& peer);
    void logout(const std::string& token);
    // The account a bearer token belongs to, if the token is live.
    std::optional<account> authenticate(const std::string& token);
    // Sessions are answered from memory once changes made by other processes are heard from
    // `news`; until then every request reads its session from the database.
    void follow_session_news(session_news_source& news);

  private:
    std::optional<account_reply> check_registration(const std::string& email,
                                                    const std::string& password,
                                                    const std::string& username);

    account_reply register_new(const std::string& email, const std::string& password,
                               const std::string& username, std::int64_t now);
    account_reply repeat_registration(const account& pending, const std::string& password,
                                      std::int64_t now);
    account_reply send_code(const std::string& email, const std::string& code,
                            std::int64_t lifetime_seconds);
    // Compares against a stand-in hash when there is no real one, so that an unknown address
    // takes as long to refuse as a wrong password.
    bool password_matches(const std::optional<account>& found, const std::string& password);

    std::string hash(const std::string& password);
    bool verify(const std::string& encoded_hash, const std::string& password);

    storage& store_;
    mailer& mail_;
    account_settings settings_;
    unix_clock clock_;
    // Each argon2id hash takes tens of MiB; with many requests at once, only as many hashes run
    // as there are processors, and the rest wait for a slot instead of exhausting memory.
    std::counting_semaphore<> hashing_slots_;
    std::string stand_in_hash_;
    login_limiter limiter_;
    session_cache sessions_;
};

}  // namespace glimmerfen::service
