#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerfen::service {

// An operator's restriction of an account: status "banned" or "blocked", and an optional reason.
struct restriction {
    std::string status;
    std::optional<std::string> message;
};

struct account {
    std::int64_t id = 0;
    std::string email;
    std::string username;
    std::string password_hash;
    bool verified = false;
    std::optional<std::string> code_hash;
    std::int64_t code_expires_at = 0;
    int code_attempts = 0;
    std::optional<restriction> restricted;
    // When the newest code was mailed; a resend waits a while after it.
    std::int64_t code_sent_at = 0;
};

// What registration stores for an address that is new or not yet verified.
struct pending_account {
    std::string email;
    std::string username;
    std::string password_hash;
    std::string code_hash;
    std::int64_t code_expires_at = 0;
    std::int64_t now = 0;
};

// `held`: the address is waiting for a code that has not expired, so nothing was changed.
enum class registration_outcome { created, replaced, already_verified, held };

// How long sessions live. A session dies after `lifetime_seconds` without use; its time of use
// is written at most once every `refresh_after_seconds`, not on every request. An account keeps
// at most `max_per_account` sessions: a login beyond that ends the least recently used.
struct session_rules {
    std::int64_t lifetime_seconds = 30 * 24 * 3600;
    std::int64_t refresh_after_seconds = 24 * 3600;
    int max_per_account = 10;
};

// A live session's account, and when the session was last used (after any refresh of that time).
struct live_session {
    account owner;
    std::int64_t last_used_at = 0;
};

struct leaderboard_entry {
    std::int64_t account_id = 0;
    std::int64_t bubbles = 0;
    std::string username;
    std::int64_t timestamp = 0;
};

// A synthetic player for load tests: an account nobody can log in to, with a leaderboard row.
struct seeded_player {
    std::string email;
    std::string username;
    std::int64_t bubbles = 0;
};

// The three kinds of gift; each is a balance of the stored save.
inline constexpr const char* GIFT_TYPES[] = {"bubbles", "diamonds", "rubies"};

struct gift_request {
    std::int64_t from_account_id = 0;
    std::string from_email;
    std::string to_email;
    std::string gift_type;
    std::int64_t amount = 0;
    // Milliseconds since the Unix epoch; the gift gets this or the next one free for its recipient.
    std::int64_t now_ms = 0;
};

enum class gift_sent { sent, no_recipient, recipient_restricted, not_enough, save_damaged };

struct gift_send_result {
    gift_sent outcome = gift_sent::no_recipient;
    std::int64_t timestamp = 0;
    // The sender's stored balance of the kind before the debit, for the refusal's text.
    std::int64_t balance = 0;
};

enum class gift_accepted { accepted, not_pending, overflow, save_damaged };

struct pending_gift {
    std::string from;
    std::string gift_type;
    std::int64_t amount = 0;
    std::int64_t timestamp = 0;
};

// A verified player as a search shows them: level and bubbles come from the stored save.
struct found_player {
    std::string username;
    std::string email;
    std::int64_t level = 1;
    std::int64_t bubbles = 0;
};

// An earlier state of a player's stored save: when it was saved, its size and its balances as
// the record held them.
struct save_version {
    std::int64_t id = 0;
    std::int64_t saved_at = 0;
    std::int64_t bytes = 0;
    std::int64_t bubbles = 0;
    std::int64_t diamonds = 0;
    std::int64_t rubies = 0;
};

// The balances of a save as the game reads them back (save_balances::read).
struct record_balances {
    std::int64_t bubbles = 0;
    std::int64_t diamonds = 0;
    std::int64_t rubies = 0;
};

// A save to store: its text and, when the writer has read them already, its balances. Stored
// beside the save, they spare reading the text again when the save is replaced and kept as a
// version.
struct new_save {
    // Implicit: a text alone is a save whose balances are read from it when they are needed.
    new_save(std::string text, std::optional<record_balances> known = std::nullopt)
        : game_state(std::move(text)), balances(known) {}
    new_save(const char* text) : game_state(text) {}

    std::string game_state;
    std::optional<record_balances> balances;
};

// `not_yours`: the version exists but is another account's. `damaged`: its text is no longer a
// JSON object, so restoring it would leave a save the game cannot load.
enum class save_restored { restored, not_found, not_yours, damaged };

struct save_restore_result {
    save_restored outcome = save_restored::not_found;
    save_version version;
};

// Everything the service keeps. Each call is atomic on its own; implementations serialise access.
class storage {
  public:
    virtual ~storage() = default;

    virtual std::optional<account> find_account(const std::string& email) = 0;
    // Stores the registration unless the address is verified or waits for a live code.
    virtual registration_outcome register_pending(const pending_account& pending) = 0;
    // Replaces the code of an unverified account whose code is live, has tries left and was
    // mailed at or before `sent_before`; keeps its password, expiry and count of tries.
    virtual bool renew_code(std::int64_t account_id, const std::string& code_hash, std::int64_t now,
                            std::int64_t sent_before, int max_attempts) = 0;
    // Marks the account verified if the code still matches, has not expired and has tries left.
    virtual bool mark_verified(std::int64_t account_id, const std::string& code_hash,
                               std::int64_t now, int max_attempts) = 0;
    // After a mail that could not be sent: the next registration may mail a code at once.
    virtual void allow_resend(const std::string& email) = 0;
    // Counts a wrong code, never beyond max_attempts.
    virtual void count_failed_code(std::int64_t account_id, int max_attempts) = 0;
    // False when no account has this address.
    virtual bool set_restriction(const std::string& email,
                                 const std::optional<restriction>& restricted) = 0;

    // Adds the session and ends the account's least recently used ones beyond the limit.
    virtual void add_session(const std::string& token_hash, std::int64_t account_id,
                             std::int64_t now, const session_rules& rules) = 0;
    // The account of a live session; refreshes its time of use when that is due.
    virtual std::optional<live_session> account_for_session(const std::string& token_hash,
                                                            std::int64_t now,
                                                            const session_rules& rules) = 0;
    virtual void remove_session(const std::string& token_hash) = 0;
    virtual void remove_expired_sessions(std::int64_t now, const session_rules& rules) = 0;

    // Every write of a save (this one, a gift's, a restore's) keeps the save it replaces as a
    // version and prunes the account's versions as save_versions.h says, in one transaction.
    virtual void put_save(std::int64_t account_id, const new_save& save, std::int64_t now) = 0;
    virtual std::optional<std::string> get_save(std::int64_t account_id) = 0;
    // The account's versions, newest first.
    virtual std::vector<save_version> save_versions(std::int64_t account_id) = 0;
    // Makes the account's own version `version_id` its save again, or changes nothing.
    virtual save_restore_result restore_save(std::int64_t account_id, std::int64_t version_id,
                                             std::int64_t now) = 0;

    virtual std::optional<leaderboard_entry> get_leaderboard_entry(std::int64_t account_id) = 0;
    virtual void put_leaderboard_entry(const leaderboard_entry& entry) = 0;
    virtual void for_each_score(
        const std::function<void(std::int64_t bubbles, std::int64_t account_id)>& visit) = 0;
    virtual std::int64_t account_count() = 0;
    virtual void seed_players(const std::vector<seeded_player>& players, std::int64_t now) = 0;

    // Debits the sender's stored save and stores the gift, or changes nothing.
    virtual gift_send_result send_gift(const gift_request& request) = 0;
    // Marks the recipient's pending gift accepted and credits their stored save, or changes
    // nothing.
    virtual gift_accepted accept_gift(std::int64_t account_id, std::int64_t timestamp,
                                      const std::string& username, std::int64_t now) = 0;
    virtual std::vector<pending_gift> pending_gifts(std::int64_t account_id) = 0;
    // Verified accounts whose username or address contains `text`, at most `limit`.
    virtual std::vector<found_player> search_players(const std::string& text, int limit) = 0;

    // For the readiness check: returns once the database has answered a trivial query, throws
    // with the reason when it cannot. Bounded in time on a database server, so that a dead one
    // is noticed quickly rather than after the client library's own timeouts.
    virtual void ping() = 0;
    // Whether `error`, thrown by one of the calls above, is a failure of the database itself (out
    // of reach, a statement it refused, a full disk) rather than something about the request.
    virtual bool is_database_failure(const std::exception& error) const = 0;
};

}  // namespace glimmerfen::service
