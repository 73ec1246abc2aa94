/*
 * Carries accounts from registration through a mailed code to login, and answers which account a
 * session token belongs to. A registration either creates a pending record or, while an earlier
 * code is live, goes through the repeat path that may renew that code; both end by mailing it.
 * Login passes the limiter before the password is hashed, then stores a session under the token's
 * hash. Authentication asks the sessions held in memory first and the store second, so whatever
 * ends a session must reach both, the store before the memory.
 */
#include "accounts/accounts.h"

#include <sodium.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "accounts/email_address.h"
#include "accounts/sessions.h"
#include "accounts/verification_code.h"
#include "accounts/wait_text.h"

namespace glimmerfen::service {

namespace {

constexpr std::size_t MIN_PASSWORD_CHARACTERS = 8;
constexpr std::size_t MAX_USERNAME_CHARACTERS = 64;

const char* const CODE_SENT = "Verification code sent";
const char* const CODE_ALREADY_SENT = "Verification code already sent";
const char* const ALREADY_EXISTS = "An account with this email already exists";
const char* const INVALID_CODE = "Invalid verification code";
const char* const CODE_EXPIRED =
    "Verification code has expired. Please register again to get a new code.";

// Expects the seconds until the code expires, because the address is free for a new registration
// only then.
std::string too_many_attempts(std::int64_t wait_seconds) {
    return "Too many attempts. Please register again in " + wait_text(wait_seconds) +
           " to get a new code.";
}

// Said to a registration with another password while the address waits for its code: the first
// registration stands, and the reply must not suggest that the password changed.
std::string waiting_for_code(std::int64_t wait_seconds) {
    return "This address is already registered and waiting for its verification code; nothing "
           "was changed. Enter the code from that mail, or register again in " +
           wait_text(wait_seconds) + ", when the code has expired.";
}

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t character_count(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Counts the bytes that start a character: "ü" is C3 BC, where BC masked with C0 gives 80
        // and is skipped, so it counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool same_hash(const std::string& a, const std::string& b) {
    // The size test comes first because sodium_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

account_service::account_service(storage& store, mailer& mail, account_settings settings,
                                 unix_clock clock)
    : store_(store),
      mail_(mail),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      hashing_slots_(std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency())),
      stand_in_hash_(hash_password(new_session_token(), settings_.cost)),
      limiter_(settings_.limits),
      sessions_(settings_.sessions_in_memory, settings_.sessions) {}

// Blocks until a slot is free and returns it on both paths before passing an exception on; a lost
// slot would stay lost.
std::string account_service::hash(const std::string& password) {
    hashing_slots_.acquire();
    try {
        auto encoded = hash_password(password, settings_.cost);
        hashing_slots_.release();
        return encoded;
    } catch (...) {
        hashing_slots_.release();
        throw;
    }
}

// Draws on the same slots as hash, so logins and registrations together stay within one limit.
bool account_service::verify(const std::string& encoded_hash, const std::string& password) {
    hashing_slots_.acquire();
    bool matches = verify_password(encoded_hash, password);
    hashing_slots_.release();
    return matches;
}

// Judges the input alone, without the store; whether the address is taken is settled by the
// callers' later steps. Expects a normalised email and a trimmed username.
std::optional<account_reply> account_service::check_registration(const std::string& email,
                                                                 const std::string& password,
                                                                 const std::string& username) {
    if (!is_valid_email(email)) {
        return account_reply{false, "Please enter a valid email address"};
    }
    if (character_count(password) < MIN_PASSWORD_CHARACTERS) {
        return account_reply{false, "Password must be at least 8 characters long"};
    }
    if (username.empty()) {
        return account_reply{false, "Please enter a username"};
    }
    // Exactly 64 characters pass and 65 are refused, however many bytes they take.
    if (character_count(username) > MAX_USERNAME_CHARACTERS) {
        return account_reply{false, "Username must be at most 64 characters long"};
    }
    return std::nullopt;
}

account_reply account_service::register_account(const std::string& raw_email,
                                                const std::string& password,
                                                const std::string& raw_username) {
    auto email = normalise_email(raw_email);
    auto username = trim(raw_username);
    if (auto refusal = check_registration(email, password, username)) {
        return *refusal;
    }
    // This one reading is handed on to every later step, so expiry and resend checks of a request
    // agree with each other.
    auto now = clock_();
    auto existing = store_.find_account(email);
    if (existing && existing->verified) {
        return {false, ALREADY_EXISTS};
    }
    // A registration waiting for a live code keeps the address: replacing its password would let
    // anyone take over the account that the owner then verifies. Once the code has expired the
    // address is free again, so that no address is lost for good.
    if (existing && now < existing->code_expires_at) {
        return repeat_registration(*existing, password, now);
    }
    return register_new(email, password, username, now);
}

// The earlier lookup may be out of date once the password is hashed, so the outcome of
// register_pending decides, not that lookup.
account_reply account_service::register_new(const std::string& email, const std::string& password,
                                            const std::string& username, std::int64_t now) {
    auto code = new_verification_code();
    pending_account pending{email,
                            username,
                            hash(password),
                            verification_code_hash(email, code),
                            now + settings_.code_lifetime_seconds,
                            now};
    switch (store_.register_pending(pending)) {
        case registration_outcome::already_verified:
            return {false, ALREADY_EXISTS};
        case registration_outcome::held:
            // Another registration of the address got in first.
            if (auto winner = store_.find_account(email); winner && !winner->verified) {
                // The loser of the race is treated as a repeat: with the same password it may ask
                // for the code again, with another it is told to wait.
                return repeat_registration(*winner, password, now);
            }
            return {false, ALREADY_EXISTS};
        case registration_outcome::created:
        case registration_outcome::replaced:
            break;
    }
    return send_code(email, code, settings_.code_lifetime_seconds);
}

// Only the one who knows the waiting registration's password may have its code sent again, and
// at most once a resend interval; the new code keeps the old one's expiry and count of tries.
account_reply account_service::repeat_registration(const account& pending,
                                                   const std::string& password, std::int64_t now) {
    // Used for the waiting texts and the mail. With 850 seconds left the mail is given 840; 45
    // stays 45, since rounding down would promise 0.
    auto remaining = pending.code_expires_at - now;
    // The password comes first, so the number of tries and the state of the code are told only to
    // someone who knows it.
    if (!verify(pending.password_hash, password)) {
        return {false, waiting_for_code(remaining)};
    }
    if (pending.code_attempts >= settings_.max_code_attempts) {
        return {false, too_many_attempts(remaining)};
    }
    auto code = new_verification_code();
    // The store gets the latest time a previous sending may have had: at 1000 with an interval of
    // 60 that is 940. When it declines, the new code is dropped unsent and the reply still counts
    // as success.
    if (!store_.renew_code(pending.id, verification_code_hash(pending.email, code), now,
                           now - settings_.code_resend_seconds, settings_.max_code_attempts)) {
        return {true, CODE_ALREADY_SENT};
    }
    // The mail promises no more time than is left: whole minutes, rounded down.
    return send_code(pending.email, code, remaining >= 60 ? remaining / 60 * 60 : remaining);
}

account_reply account_service::send_code(const std::string& email, const std::string& code,
                                         std::int64_t lifetime_seconds) {
    try {
        mail_.send(verification_mail(settings_.mail_from, email, code, lifetime_seconds));
    } catch (const mail_error& error) {
        std::cerr << "glimmerfen-service: " << error.what() << std::endl;
        // A mail that failed should not use up the resend interval, so the player may try again
        // without waiting it out.
        store_.allow_resend(email);
        return {false, "The verification code could not be sent. Please try again later."};
    }
    return {true, CODE_SENT};
}

account_reply account_service::confirm(const std::string& raw_email, const std::string& raw_code) {
    auto email = normalise_email(raw_email);
    auto found = store_.find_account(email);
    if (!found || found->verified || !found->code_hash) {
        return {false, INVALID_CODE};
    }
    auto now = clock_();
    // Expiry is tested before the tries, so the wait given to too_many_attempts below is at least
    // one second.
    if (now >= found->code_expires_at) {
        return {false, CODE_EXPIRED};
    }
    if (found->code_attempts >= settings_.max_code_attempts) {
        return {false, too_many_attempts(found->code_expires_at - now)};
    }
    auto offered = verification_code_hash(email, trim(raw_code));
    // The code may be renewed or used between the lookup and this point. The store therefore gets
    // the offered hash again along with time and limit, and its refusal counts as a failed try.
    if (same_hash(offered, *found->code_hash) &&
        store_.mark_verified(found->id, offered, now, settings_.max_code_attempts)) {
        return {true, ""};
    }
    store_.count_failed_code(found->id, settings_.max_code_attempts);
    return {false, INVALID_CODE};
}

bool account_service::password_matches(const std::optional<account>& found,
                                       const std::string& password) {
    if (!found || found->password_hash.empty()) {
        verify(stand_in_hash_, password);
        return false;
    }
    return verify(found->password_hash, password);
}

login_reply account_service::login(const std::string& raw_email, const std::string& password,
                                   const std::string& peer) {
    auto email = normalise_email(raw_email);
    auto address = address_key(peer);
    auto now = clock_();
    // Asked before the lookup and the hashing, so a throttled attempt costs neither; a positive
    // result is the number of seconds to wait.
    if (auto wait = limiter_.begin_attempt(email, address, now); wait > 0) {
        login_reply throttled;
        throttled.outcome = login_reply::kind::throttled;
        throttled.retry_after_seconds = wait;
        return throttled;
    }
    auto found = store_.find_account(email);
    if (!password_matches(found, password)) {
        return {};
    }
    // Must use the same email and address keys as begin_attempt. A right password counts as
    // success even if the account is still unverified.
    limiter_.succeeded(email, address);
    if (!found->verified) {
        return {login_reply::kind::unverified, "", "", ""};
    }
    auto token = new_session_token();
    // Expired sessions go first, before the new one is added under the same session settings.
    store_.remove_expired_sessions(now, settings_.sessions);
    store_.add_session(session_token_hash(token), found->id, now, settings_.sessions);
    // The login may have ended the account's least recently used session.
    sessions_.forget_account(found->id);
    return {login_reply::kind::accepted, token, found->email, found->username};
}

// The store comes first: were the memory cleared before it, an authenticate in between could read
// the session back from the store and keep it.
void account_service::logout(const std::string& token) {
    auto token_hash = session_token_hash(token);
    store_.remove_session(token_hash);
    sessions_.forget_session(token_hash);
}

std::optional<account> account_service::authenticate(const std::string& token) {
    if (!looks_like_session_token(token)) {
        return std::nullopt;
    }
    auto token_hash = session_token_hash(token);
    auto now = clock_();
    // The ticket is taken before the store is read and must be the one given to keep, which ties
    // the entry to that moment.
    auto known = sessions_.find(token_hash, now);
    if (known.owner) {
        return std::move(known.owner);
    }
    auto found = store_.account_for_session(token_hash, now, settings_.sessions);
    if (!found) {
        return std::nullopt;
    }
    // Has to run before the owner is moved out of found, or the memory would keep an emptied
    // account.
    sessions_.keep(known.ticket, token_hash, *found);
    return std::move(found->owner);
}

// Lets the memory hear of sessions from outside this object; within the class, only login and
// logout tell it to forget any.
void account_service::follow_session_news(session_news_source& news) {
    sessions_.follow(news);
}

}  // namespace glimmerfen::service
