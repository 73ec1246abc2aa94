#pragma once

#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>

#include "mailer.h"
#include "passwords.h"
#include "storage.h"
#include "unix_time.h"

namespace glimmerfen::service {

struct account_settings {
    password_cost cost = password_cost::interactive;
    std::int64_t code_lifetime_seconds = 15 * 60;
    int max_code_attempts = 5;
    std::string mail_from;
};

// A refusal or acceptance with the text the player reads.
struct account_reply {
    bool success = false;
    std::string message;
};

struct login_reply {
    enum class kind { accepted, unverified, refused };
    kind outcome = kind::refused;
    std::string token;
    std::string email;
    std::string username;
};

// Registration with a mailed code, verification, login and sessions.
class account_service {
  public:
    account_service(storage& store, mailer& mail, account_settings settings,
                    unix_clock clock = system_unix_time);

    account_reply register_account(const std::string& email, const std::string& password,
                                   const std::string& username);
    account_reply confirm(const std::string& email, const std::string& code);
    login_reply login(const std::string& email, const std::string& password);
    void logout(const std::string& token);
    // The account a bearer token belongs to, if the token is live.
    std::optional<account> authenticate(const std::string& token);

  private:
    std::optional<account_reply> check_registration(const std::string& email,
                                                    const std::string& password,
                                                    const std::string& username);

    std::string hash(const std::string& password);
    bool verify(const std::string& encoded_hash, const std::string& password);

    storage& store_;
    mailer& mail_;
    account_settings settings_;
    unix_clock clock_;
    // Each argon2id hash takes tens of MiB; with many requests at once, only as many hashes run
    // as there are processors, and the rest wait for a slot instead of exhausting memory.
    std::counting_semaphore<> hashing_slots_;
};

}  // namespace glimmerfen::service
