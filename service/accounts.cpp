/*
 * Takes a player from registration through a mailed code to login and session tokens. Registering
 * stores a pending record and mails its code; confirming offers that code back and turns the
 * record into a verified account, which login requires before it hands out a token. Passwords,
 * codes and tokens reach the store only as hashes, so later calls hash what the player offers and
 * compare or look up by that. Lasting state sits in the store, while callers in this process share
 * the hashing slots.
 */
#include "accounts.h"

#include <sodium.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "email_address.h"
#include "sessions.h"
#include "verification_code.h"

namespace glimmerfen::service {

namespace {

constexpr std::size_t MIN_PASSWORD_CHARACTERS = 8;

const char* const CODE_SENT = "Verification code sent";
const char* const ALREADY_EXISTS = "An account with this email already exists";
const char* const INVALID_CODE = "Invalid verification code";
const char* const CODE_EXPIRED =
    "Verification code has expired. Please register again to get a new code.";
const char* const TOO_MANY_ATTEMPTS = "Too many attempts. Please register again to get a new code.";

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t character_count(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // The cast keeps the mask independent of whether char is signed. "é" is the bytes C3 A9:
        // C3 masks to C0 and counts, A9 masks to 80 and does not, giving one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool same_hash(const std::string& a, const std::string& b) {
    // The sizes must match first, because sodium_memcmp reads a.size() bytes from both; its
    // running time does not show where the hashes differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// hardware_concurrency may return 0 when the number is unknown; at least one slot is kept, since
// with none the first acquire would wait forever.
account_service::account_service(storage& store, mailer& mail, account_settings settings,
                                 unix_clock clock)
    : store_(store),
      mail_(mail),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      hashing_slots_(std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency())) {}

// Waits for a free slot. The slot is given back on the throwing path too, as each one lost would
// lower the limit until restart.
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

bool account_service::verify(const std::string& encoded_hash, const std::string& password) {
    hashing_slots_.acquire();
    bool matches = verify_password(encoded_hash, password);
    hashing_slots_.release();
    return matches;
}

// Returns the first refusal, or nullopt when registration may go on. Expects the email normalised
// and the username trimmed, so a name of blanks arrives empty.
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
    auto existing = store_.find_account(email);
    // An unverified account passes, which is what lets a player register again for a new code.
    if (existing && existing->verified) {
        return account_reply{false, ALREADY_EXISTS};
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
    // One clock reading serves the whole record: at 1000 with the default 900 seconds, the code
    // expires at 1900.
    auto now = clock_();
    auto code = new_verification_code();
    pending_account pending{email,
                            username,
                            hash(password),
                            verification_code_hash(email, code),
                            now + settings_.code_lifetime_seconds,
                            now};
    // The address may have been verified since check_registration looked, as hashing takes time;
    // the store's answer decides.
    if (store_.register_pending(pending) == registration_outcome::already_verified) {
        return {false, ALREADY_EXISTS};
    }
    // The record is stored before the mail leaves, so a code that arrives can already be
    // confirmed.
    try {
        mail_.send(
            verification_mail(settings_.mail_from, email, code, settings_.code_lifetime_seconds));
    } catch (const mail_error& error) {
        std::cerr << "glimmerfen-service: " << error.what() << std::endl;
        return {false, "The verification code could not be sent. Please try again later."};
    }
    return {true, CODE_SENT};
}

account_reply account_service::confirm(const std::string& raw_email, const std::string& raw_code) {
    auto email = normalise_email(raw_email);
    auto found = store_.find_account(email);
    // An unknown address, a verified account and one without a code get the same answer as a wrong
    // code.
    if (!found || found->verified || !found->code_hash) {
        return {false, INVALID_CODE};
    }
    if (found->code_attempts >= settings_.max_code_attempts) {
        return {false, TOO_MANY_ATTEMPTS};
    }
    auto now = clock_();
    // The expiry second itself already counts as expired.
    if (now >= found->code_expires_at) {
        return {false, CODE_EXPIRED};
    }
    auto offered = verification_code_hash(email, trim(raw_code));
    // The store gets the hash, the time and the limit again and has the last word; its refusal is
    // counted below like a wrong code.
    if (same_hash(offered, *found->code_hash) &&
        store_.mark_verified(found->id, offered, now, settings_.max_code_attempts)) {
        return {true, ""};
    }
    store_.count_failed_code(found->id, settings_.max_code_attempts);
    return {false, INVALID_CODE};
}

login_reply account_service::login(const std::string& raw_email, const std::string& password) {
    auto found = store_.find_account(normalise_email(raw_email));
    // An unknown address and a wrong password both give the default reply, whose outcome is
    // refused.
    if (!found || !verify(found->password_hash, password)) {
        return {};
    }
    if (!found->verified) {
        return {login_reply::kind::unverified, "", "", ""};
    }
    // The plain token exists only in the reply.
    auto token = new_session_token();
    store_.add_session(session_token_hash(token), found->id, clock_());
    return {login_reply::kind::accepted, token, found->email, found->username};
}

void account_service::logout(const std::string& token) {
    store_.remove_session(session_token_hash(token));
}

std::optional<account> account_service::authenticate(const std::string& token) {
    // Text that cannot be a token is turned away before any hashing or store lookup.
    if (!looks_like_session_token(token)) {
        return std::nullopt;
    }
    return store_.account_for_session(session_token_hash(token));
}

}  // namespace glimmerfen::service
