/*
 * Keeps accounts, sessions, saves, leaderboard entries and gifts in PostgreSQL. The constructor
 * brings the schema up to date on a connection of its own and then creates the pool; the data
 * methods hand the pool a lambda, which it runs with a transaction on one of its connections. A
 * lambda under read_committed must commit to keep its work, and returning early undoes it. The
 * pool may run a lambda again after a serialisation failure, so working state belongs inside it.
 * Saves change by one path: lock the current save, derive the new one, and give both to
 * replace_save in the same transaction.
 */
#include "storage/postgres/postgres_storage.h"

#include <cmath>
#include <limits>

#include "service_urls.h"
#include "storage/account_columns.h"
#include "storage/gift_balance_change.h"
#include "storage/postgres/postgres_connection_pool.h"
#include "storage/postgres/postgres_migrations.h"
#include "storage/postgres/postgres_save_versions.h"
#include "storage/save_balances.h"
#include "storage/search_pattern.h"
#include "storage/stored_record.h"

namespace glimmerfen::service {

namespace {

// Enough for the server's busy workers; each instance of the service holds at most this many.
constexpr std::size_t MOST_CONNECTIONS = 16;
// Rows read at a time when every score is visited, so that a million players never sit in
// memory at once.
constexpr int SCORE_PAGE = 100'000;
// The readiness check reports a database that does not answer within about a second; libpq's
// own waits (no connect timeout at all by default) are far longer.
constexpr std::chrono::seconds PING_LIMIT{1};

// Calls of several statements that must stand or fall together run in a transaction; a call of
// one statement runs it alone, which PostgreSQL makes atomic by itself, and saves the round trips
// of BEGIN and COMMIT on the busiest path (every request's session). A save is several: it keeps
// the save it replaces as a version.
using read_committed = pqxx::work;
using one_statement = pqxx::nontransaction;

// The methods below call these by name, bind parameters by position and read result columns by
// index, so a change to a column list or to the $ numbers must be matched in the method that uses
// the statement. Conditions that decide an outcome stand in the WHERE clauses, where PostgreSQL
// checks them and changes the row in one step.
const std::vector<prepared_statement> OWN_STATEMENTS = {
    {"find_account", account_query("FROM accounts a WHERE a.email = $1")},
    {"insert_pending",
     "INSERT INTO accounts (email, username, password_hash, verified, code_hash, "
     "code_expires_at, code_attempts, created_at, code_sent_at) "
     "VALUES ($1, $2, $3, 0, $4, $5, 0, $6, $6) ON CONFLICT (email) DO NOTHING RETURNING id"},
    {"lock_registration",
     "SELECT verified, code_expires_at FROM accounts WHERE email = $1 FOR NO KEY UPDATE"},
    {"replace_pending",
     "UPDATE accounts SET username = $2, password_hash = $3, code_hash = $4, "
     "code_expires_at = $5, code_attempts = 0, code_sent_at = $6 WHERE email = $1"},
    {"renew_code",
     "UPDATE accounts SET code_hash = $2, code_sent_at = $3 "
     "WHERE id = $1 AND verified = 0 AND code_expires_at > $3 "
     "AND code_sent_at <= $4 AND code_attempts < $5"},
    {"allow_resend", "UPDATE accounts SET code_sent_at = 0 WHERE email = $1 AND verified = 0"},
    {"mark_verified",
     "UPDATE accounts SET verified = 1, code_hash = NULL, code_attempts = 0 "
     "WHERE id = $1 AND verified = 0 AND code_hash = $2 "
     "AND code_expires_at > $3 AND code_attempts < $4"},
    {"count_failed_code",
     "UPDATE accounts SET code_attempts = code_attempts + 1 "
     "WHERE id = $1 AND code_attempts < $2"},
    {"set_restriction",
     "UPDATE accounts SET restriction = $1, restriction_message = $2 WHERE email = $3"},
    {"lock_account", "SELECT 1 FROM accounts WHERE id = $1 FOR NO KEY UPDATE"},
    {"add_session",
     "INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) "
     "VALUES ($1, $2, $3, $3)"},
    // Instances that keep sessions in memory hear of each ended one at the commit; PostgreSQL
    // folds the same notice sent twice in a transaction into one.
    {"trim_sessions",
     "WITH gone AS (DELETE FROM sessions WHERE account_id = $1 AND id NOT IN "
     "(SELECT id FROM sessions WHERE account_id = $1 "
     "ORDER BY last_used_at DESC, id DESC LIMIT $2) RETURNING account_id) "
     "SELECT pg_notify('glimmerfen_sessions', account_id::text) FROM gone"},
    {"account_for_session",
     account_query(", s.last_used_at FROM sessions s JOIN accounts a ON a.id = s.account_id "
                   "WHERE s.token_hash = $1 AND s.last_used_at > $2")},
    {"touch_session", "UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1"},
    {"remove_session",
     "WITH gone AS (DELETE FROM sessions WHERE token_hash = $1 RETURNING account_id) "
     "SELECT pg_notify('glimmerfen_sessions', account_id::text) FROM gone"},
    {"remove_expired_sessions", "DELETE FROM sessions WHERE last_used_at <= $1"},
    {"get_save", "SELECT game_state FROM saves WHERE account_id = $1"},
    {"get_leaderboard_entry",
     "SELECT bubbles, username, timestamp FROM leaderboard WHERE account_id = $1"},
    {"put_leaderboard_entry",
     "INSERT INTO leaderboard (account_id, bubbles, username, timestamp) "
     "VALUES ($1, $2, $3, $4) ON CONFLICT (account_id) DO UPDATE SET "
     "bubbles = excluded.bubbles, username = excluded.username, timestamp = excluded.timestamp"},
    {"score_page",
     "SELECT bubbles, account_id FROM leaderboard WHERE account_id > $1 "
     "ORDER BY account_id LIMIT $2"},
    {"account_count", "SELECT count(*) FROM accounts"},
    {"seed_players",
     "WITH input AS (SELECT * FROM unnest($1::text[], $2::text[], $3::bigint[]) "
     "AS t(email, username, bubbles)), "
     "created AS (INSERT INTO accounts (email, username, password_hash, verified, created_at) "
     "SELECT email, username, '', 0, $4 FROM input RETURNING id, email) "
     "INSERT INTO leaderboard (account_id, bubbles, username, timestamp) "
     "SELECT created.id, input.bubbles, input.username, $4 FROM created JOIN input "
     "ON input.email = created.email"},
    {"gift_recipient",
     "SELECT id, verified, restriction IS NOT NULL FROM accounts WHERE email = $1"},
    {"insert_gift",
     "INSERT INTO gifts (from_account_id, from_email, to_account_id, gift_type, amount, "
     "timestamp) VALUES ($1, $2, $3, $4, $5, $6) "
     "ON CONFLICT (to_account_id, timestamp) DO NOTHING RETURNING id"},
    {"take_pending_gift",
     "UPDATE gifts SET accepted_at = $3 WHERE to_account_id = $1 AND timestamp = $2 "
     "AND accepted_at IS NULL RETURNING gift_type, amount"},
    {"pending_gifts",
     "SELECT from_email, gift_type, amount, timestamp FROM gifts "
     "WHERE to_account_id = $1 AND accepted_at IS NULL ORDER BY timestamp"},
    // SQLite's NOCASE and LIKE fold ASCII letters only; lower() and ILIKE are their nearest.
    {"search_players",
     "SELECT a.username, a.email, s.game_state FROM accounts a "
     "LEFT JOIN saves s ON s.account_id = a.id "
     "WHERE a.verified = 1 AND (a.username ILIKE $1 OR a.email ILIKE $1) "
     "ORDER BY lower(a.username) COLLATE \"C\", a.username COLLATE \"C\", a.email COLLATE \"C\" "
     "LIMIT $2"},
    {"restricted_accounts", "SELECT id FROM accounts WHERE restriction IS NOT NULL"},
};

// Works on a copy, since OWN_STATEMENTS is const; the statements behind the save functions join it
// because those functions run on the same pooled connections.
std::vector<prepared_statement> all_statements() {
    auto statements = OWN_STATEMENTS;
    for (auto& statement : save_version_statements()) {
        statements.push_back(std::move(statement));
    }
    return statements;
}

// Keeps SQL NULL apart from an empty string; reading a NULL field directly as a string would
// throw.
std::optional<std::string> field_text(const pqxx::field& field) {
    if (field.is_null()) {
        return std::nullopt;
    }
    return field.as<std::string>();
}

// A null pointer is bound as SQL NULL. The pointer belongs to the string passed in, which must
// therefore stay alive and unchanged until the statement has run.
const char* nullable(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// Binds the data as bytea with its length, so that zero bytes inside a token hash neither cut it
// short nor are read as text.
pqxx::binarystring bytes(const std::string& data) {
    return pqxx::binarystring(data.data(), data.size());
}

// The account columns of a result row, for read_account.
struct postgres_row {
    // Only a reference: the row must outlive this object, which is why the callers build it inside
    // the very call that reads it.
    const pqxx::row& row;
    std::int64_t int64(int column) const { return row[column].as<std::int64_t>(); }
    std::string text(int column) const { return row[column].as<std::string>(); }
    std::optional<std::string> optional_text(int column) const { return field_text(row[column]); }
};

// What SQLite's CAST(json_extract(...) AS INTEGER) makes of a field of the save, so that a
// search shows the same level and bubbles on either backend: numbers are truncated, text is read
// up to its first non-digit, true is 1; a field that is absent or null takes the fallback.
std::int64_t integer_field(const save_balances::json& record, const char* key,
                           std::int64_t fallback) {
    // The order of the tests matters from here on: absent and null take the fallback, whereas a
    // present value of an unusable kind gives 0.
    auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
        return fallback;
    }
    if (found->is_boolean()) {
        return found->get<bool>() ? 1 : 0;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_number_float()) {
        auto value = found->get<double>();
        // NaN fails both comparisons below and would reach the cast, whose result is then
        // undefined.
        if (std::isnan(value)) {
            return 0;
        }
        // Converting a double outside the range of int64 is undefined, so large values saturate
        // first. The bound lies a little inside the real limit of about 9.223e18, because a double
        // cannot hold that limit exactly. Below it the cast drops the fraction towards zero: 12.9
        // gives 12 and -12.9 gives -12.
        if (value >= 9.2e18 || value <= -9.2e18) {
            return value > 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(value);
    }
    // Arrays and objects end here.
    if (!found->is_string()) {
        return 0;
    }
    const auto& text = found->get_ref<const std::string&>();
    // Leading blanks are skipped; text that is empty or all blanks counts as 0.
    std::size_t at = text.find_first_not_of(" \t\n\r");
    if (at == std::string::npos) {
        return 0;
    }
    bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') {
        ++at;
    }
    // The digits are gathered without their sign, which is applied at the end. For "-42abc" the
    // value goes 0, 4, 42, the loop stops at the letter and the result is -42; for "abc" the loop
    // does not start and the result is 0.
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        int digit = text[at] - '0';
        // Checked before multiplying, since signed overflow is undefined. With value at
        // 922337203685477580, a digit 7 still passes and gives exactly the int64 maximum, while
        // for 8 the limit drops to 922337203685477579 and the number saturates. The negative
        // branch also yields the right answer for the minimum itself, whose digits do not fit as a
        // positive number.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// A player starts at level 1 with no bubbles, and keeps those values when the outer join found no
// save (a NULL column) or when the stored text does not parse, so one unreadable save does not
// fail the whole search.
found_player read_found_player(const pqxx::row& row) {
    found_player player{row[0].as<std::string>(), row[1].as<std::string>(), 1, 0};
    if (row[2].is_null()) {
        return player;
    }
    auto record = parse_stored_record(row[2].as<std::string>());
    if (!record) {
        return player;
    }
    player.level = integer_field(*record, "combatLevel", 1);
    player.bubbles = integer_field(*record, "bubbleCount", 0);
    return player;
}

// An array of text as PostgreSQL reads it: {"a","b"} with quotes and backslashes escaped.
std::string text_array(const std::vector<std::string>& items) {
    std::string literal = "{";
    for (const auto& item : items) {
        // Longer than the opening brace means an item was already written, so a comma is due.
        if (literal.size() > 1) {
            literal += ',';
        }
        // Each item is quoted, even when it seems needless: unquoted, an empty string would be
        // malformed, the word NULL would become a null, and a comma would split the item. The item
        // a"b becomes "a\"b" within the braces.
        literal += '"';
        for (char c : item) {
            if (c == '"' || c == '\\') {
                literal += '\\';
            }
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

// Digits and a minus sign need no quoting in an array literal, so 5 and -3 give {5,-3}; an empty
// list gives {}, as in text_array.
std::string number_array(const std::vector<std::int64_t>& items) {
    std::string literal = "{";
    for (auto item : items) {
        if (literal.size() > 1) {
            literal += ',';
        }
        literal += std::to_string(item);
    }
    return literal + "}";
}

}  // namespace

postgres_storage::postgres_storage(const std::string& url, schema wanted) {
    {
        // The scope closes this connection before the pool exists. The tables have to be in place
        // first, because PostgreSQL refuses to prepare a statement that names a missing table.
        auto connection = open_postgres_connection(url);
        // Asked before the migrations run, since afterwards a database that was empty would have
        // the tables too; a refused database is left as it was found.
        if (wanted == schema::require_existing &&
            applied_postgres_schema_version(*connection) == 0) {
            throw std::runtime_error("the database " + printable_database_url(url) +
                                     " holds no glimmerfen-service tables");
        }
        apply_postgres_migrations(*connection);
    }
    pool_ = std::make_unique<postgres_connection_pool>(url, all_statements(), MOST_CONNECTIONS);
}

postgres_storage::~postgres_storage() = default;

// Finds verified and pending accounts alike; the caller tells them apart by what the account says.
std::optional<account> postgres_storage::find_account(const std::string& email) {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) -> std::optional<account> {
        auto rows = work.exec_prepared("find_account", email);
        if (rows.empty()) {
            return std::nullopt;
        }
        return read_account(postgres_row{rows[0]});
    });
}

registration_outcome postgres_storage::register_pending(const pending_account& pending) {
    return pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // A new address is inserted outright; one that exists is locked, so that two
        // registrations of it cannot both decide on what they read.
        auto inserted = work.exec_prepared("insert_pending", pending.email, pending.username,
                                           pending.password_hash, pending.code_hash,
                                           pending.code_expires_at, pending.now);
        // No row comes back when the address exists already, because ON CONFLICT DO NOTHING
        // returns only what it inserted.
        if (!inserted.empty()) {
            work.commit();
            return registration_outcome::created;
        }
        auto state = work.exec_prepared("lock_registration", pending.email);
        if (state.empty()) {
            // Deleted between the two statements: a retry inserts it.
            throw pqxx::serialization_failure("the account vanished during registration");
        }
        // This return and the next leave without a commit: nothing was changed, and the rollback
        // releases the row lock.
        if (state[0][0].as<int>() != 0) {
            return registration_outcome::already_verified;
        }
        // A pending registration holds its address until its code expires. With an expiry of 1000,
        // an attempt at 999 is refused and one at 1000 takes the registration over.
        if (state[0][1].as<std::int64_t>() > pending.now) {
            return registration_outcome::held;
        }
        // Replaces the name, password and code of the lapsed registration in place, so the account
        // keeps its id, and sets its count of failed attempts back to zero.
        work.exec_prepared("replace_pending", pending.email, pending.username,
                           pending.password_hash, pending.code_hash, pending.code_expires_at,
                           pending.now);
        work.commit();
        return registration_outcome::replaced;
    });
}

// Sends a pending account a fresh code only if the WHERE clause holds: not verified, not expired,
// attempts left, and the last code sent no later than sent_before. With sent_before at 940, a code
// sent at 940 may be renewed and one sent at 941 may not. Neither the expiry nor the failed
// attempts are reset. False does not say which condition failed.
bool postgres_storage::renew_code(std::int64_t account_id, const std::string& code_hash,
                                  std::int64_t now, std::int64_t sent_before, int max_attempts) {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        auto changed =
            work.exec_prepared("renew_code", account_id, code_hash, now, sent_before, max_attempts)
                .affected_rows();
        work.commit();
        return changed == 1;
    });
}

// Checks the code and verifies the account in one update, so two requests with the same code
// cannot both succeed: the first clears the hash and sets verified, and the second then matches no
// row. False covers a wrong or expired code, used-up attempts and an account already verified.
bool postgres_storage::mark_verified(std::int64_t account_id, const std::string& code_hash,
                                     std::int64_t now, int max_attempts) {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        auto changed = work.exec_prepared("mark_verified", account_id, code_hash, now, max_attempts)
                           .affected_rows();
        work.commit();
        return changed == 1;
    });
}

// Sets the time of the last code to 0, so the sent_before test in renew_code no longer holds the
// next one back. The code itself and its expiry stay as they are, and a verified account is not
// touched.
void postgres_storage::allow_resend(const std::string& email) {
    pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        work.exec_prepared("allow_resend", email);
        work.commit();
    });
}

// The database does the adding, so failures that arrive together are each counted. The count stops
// at max_attempts, where mark_verified and renew_code both refuse: with a limit of 5, the right
// code after five wrong ones is turned down. Only a new registration after the expiry sets it back
// to 0.
void postgres_storage::count_failed_code(std::int64_t account_id, int max_attempts) {
    pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        work.exec_prepared("count_failed_code", account_id, max_attempts);
        work.commit();
    });
}

bool postgres_storage::set_restriction(const std::string& email,
                                       const std::optional<restriction>& restricted) {
    return pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // Both stay empty when the restriction is being lifted and are then written as NULL; the
        // other queries take a non-NULL restriction column to mean a restricted account.
        std::optional<std::string> status;
        std::optional<std::string> message;
        if (restricted) {
            status = restricted->status;
            message = restricted->message;
        }
        auto changed =
            work.exec_prepared("set_restriction", nullable(status), nullable(message), email)
                .affected_rows();
        // No account has this address. Returning here also keeps the notification from being sent
        // for a change that did not happen.
        if (changed != 1) {
            return false;
        }
        // Delivered at the commit to every instance that listens.
        work.exec(std::string("NOTIFY ") + RESTRICTION_CHANNEL);
        work.commit();
        return true;
    });
}

void postgres_storage::add_session(const std::string& token_hash, std::int64_t account_id,
                                   std::int64_t now, const session_rules& rules) {
    pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // Logins of one account take turns, so that the trim of each sees the other's session
        // and the account never keeps more than its limit.
        work.exec_prepared("lock_account", account_id);
        // The new session goes in before the trim, so it is counted against the limit. With a
        // limit of 3 and three sessions present, the fourth is added and the one used longest ago
        // is deleted; among equal times the lowest id goes first.
        work.exec_prepared("add_session", bytes(token_hash), account_id, now);
        work.exec_prepared("trim_sessions", account_id,
                           static_cast<std::int64_t>(rules.max_per_account));
        work.commit();
    });
}

std::optional<live_session> postgres_storage::account_for_session(const std::string& token_hash,
                                                                  std::int64_t now,
                                                                  const session_rules& rules) {
    return pool_->run<one_statement>(
        [&](pqxx::transaction_base& work) -> std::optional<live_session> {
            // The cutoff is strict: with a lifetime of 100 seconds, a session looked up at 1000
            // must have been used after 900. An expired session thus stops working at once,
            // whether or not remove_expired_sessions has run.
            auto rows = work.exec_prepared("account_for_session", bytes(token_hash),
                                           now - rules.lifetime_seconds);
            if (rows.empty()) {
                return std::nullopt;
            }
            // The query adds last_used_at straight after the account columns, so their count is
            // its index.
            live_session found{read_account(postgres_row{rows[0]}),
                               rows[0][ACCOUNT_COLUMN_COUNT].as<std::int64_t>()};
            // Writing the time on every request would turn each lookup into an update. With
            // refresh_after_seconds at 60, a session last used at 950 is left alone at 1000 and
            // written at 1010. The stored time may therefore lag behind the real last use by up to
            // that interval, which shortens the session's remaining life accordingly.
            if (now - found.last_used_at >= rules.refresh_after_seconds) {
                work.exec_prepared("touch_session", bytes(token_hash), now);
                work.commit();
                // The caller gets the time just stored rather than the one read before the update.
                found.last_used_at = now;
            }
            return found;
        });
}

// The statement deletes and notifies in one step, and takes the account id for the notice from the
// deleted row; an unknown token deletes nothing and so sends nothing.
void postgres_storage::remove_session(const std::string& token_hash) {
    pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        work.exec_prepared("remove_session", bytes(token_hash));
        work.commit();
    });
}

// Uses the same cutoff as account_for_session with the opposite comparison, so a session at the
// boundary is expired for both and one that still works is not deleted.
void postgres_storage::remove_expired_sessions(std::int64_t now, const session_rules& rules) {
    pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        work.exec_prepared("remove_expired_sessions", now - rules.lifetime_seconds);
        work.commit();
    });
}

void postgres_storage::put_save(std::int64_t account_id, const new_save& save, std::int64_t now) {
    pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // The lock and the write share one transaction, so the save handed over as the one
        // replaced is still the current one when the update runs. For an account without a save
        // there is no row to lock, and replace_save deals with a rival first save itself.
        replace_save(work, account_id, lock_current_save(work, account_id), save, now);
        work.commit();
    });
}

// An empty result means the account has no save yet.
std::optional<std::string> postgres_storage::get_save(std::int64_t account_id) {
    return pool_->run<one_statement>(
        [&](pqxx::transaction_base& work) -> std::optional<std::string> {
            auto rows = work.exec_prepared("get_save", account_id);
            if (rows.empty()) {
                return std::nullopt;
            }
            return rows[0][0].as<std::string>();
        });
}

// Newest first, with sizes and balances but without the game state, which would make the list
// heavy.
std::vector<save_version> postgres_storage::save_versions(std::int64_t account_id) {
    return pool_->run<one_statement>(
        [&](pqxx::transaction_base& work) { return list_versions(work, account_id); });
}

save_restore_result postgres_storage::restore_save(std::int64_t account_id, std::int64_t version_id,
                                                   std::int64_t now) {
    return pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        auto found = find_version(work, version_id);
        // The account is passed along so that the version found by its id alone can be checked
        // against the account asking for it.
        save_restore_result result{restore_outcome(found, account_id), {}};
        // Nothing has been locked or written yet, so a refusal needs no commit.
        if (result.outcome != save_restored::restored) {
            return result;
        }
        result.version = found->version;
        const auto& version = found->version;
        // The save being replaced is itself kept as a version, so a restore can be undone by
        // another restore. The game state was read in full beforehand; it does not matter if the
        // pruning in the same statement deletes the very version being restored.
        replace_save(work, account_id, lock_current_save(work, account_id),
                     new_save(found->game_state,
                              record_balances{version.bubbles, version.diamonds, version.rubies}),
                     now);
        work.commit();
        return result;
    });
}

std::optional<leaderboard_entry> postgres_storage::get_leaderboard_entry(std::int64_t account_id) {
    return pool_->run<one_statement>(
        [&](pqxx::transaction_base& work) -> std::optional<leaderboard_entry> {
            auto rows = work.exec_prepared("get_leaderboard_entry", account_id);
            if (rows.empty()) {
                return std::nullopt;
            }
            return leaderboard_entry{account_id, rows[0][0].as<std::int64_t>(),
                                     rows[0][1].as<std::string>(), rows[0][2].as<std::int64_t>()};
        });
}

// Inserts or overwrites without comparing, so a lower score or an older timestamp replaces what is
// there; any rule about which entry should win belongs to the caller.
void postgres_storage::put_leaderboard_entry(const leaderboard_entry& entry) {
    pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        work.exec_prepared("put_leaderboard_entry", entry.account_id, entry.bubbles, entry.username,
                           entry.timestamp);
        work.commit();
    });
}

void postgres_storage::for_each_score(
    const std::function<void(std::int64_t bubbles, std::int64_t account_id)>& visit) {
    // Pages continue from the last account id seen instead of using an offset, so each page starts
    // straight from the key however far the walk has come. Starting at the smallest int64 places
    // every usable id after it.
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        // Each page is a query of its own, so the walk is not one snapshot: a score changed
        // meanwhile is seen as it was when its page was read, and an entry added at an id already
        // passed is missed. The visitor runs between queries, outside the pool's call, and
        // receives entries in order of account id, not of score.
        auto rows = pool_->run<one_statement>([&](pqxx::transaction_base& work) {
            return work.exec_prepared("score_page", after, SCORE_PAGE);
        });
        for (const auto& row : rows) {
            after = row[1].as<std::int64_t>();
            visit(row[0].as<std::int64_t>(), after);
        }
        // A short page is the last one. With 250,000 entries the third page holds 50,000 and ends
        // the walk; with exactly 200,000 the third page is empty and does the same.
        if (rows.size() < static_cast<std::size_t>(SCORE_PAGE)) {
            return;
        }
    }
}

// Counts every row, pending registrations and seeded players included.
std::int64_t postgres_storage::account_count() {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        return work.exec_prepared("account_count")[0][0].as<std::int64_t>();
    });
}

void postgres_storage::seed_players(const std::vector<seeded_player>& players, std::int64_t now) {
    std::vector<std::string> emails;
    std::vector<std::string> usernames;
    std::vector<std::int64_t> bubbles;
    // The three lists run in parallel: unnest pairs them by position, so they must stay equal in
    // length and order.
    for (const auto& player : players) {
        emails.push_back(player.email);
        usernames.push_back(player.username);
        bubbles.push_back(player.bubbles);
    }
    // One statement creates the accounts and their leaderboard entries, joined by email because
    // the new ids are known only once the accounts are inserted. An address that exists already or
    // occurs twice makes the insert fail, and then no player of the batch is added. Seeded
    // accounts are unverified and have an empty password hash.
    pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        work.exec_prepared("seed_players", text_array(emails), text_array(usernames),
                           number_array(bubbles), now);
        work.commit();
    });
}

gift_send_result postgres_storage::send_gift(const gift_request& request) {
    return pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // Declared inside the lambda, so that a repeated run starts from a fresh result.
        gift_send_result result;
        auto recipient = work.exec_prepared("gift_recipient", request.to_email);
        // A registration that was never verified is reported just like an unknown address.
        if (recipient.empty() || recipient[0][1].as<int>() == 0) {
            result.outcome = gift_sent::no_recipient;
            return result;
        }
        if (recipient[0][2].as<bool>()) {
            result.outcome = gift_sent::recipient_restricted;
            return result;
        }
        auto to_account_id = recipient[0][0].as<std::int64_t>();
        // The sender's save stays locked until the commit: a second send, or a save arriving
        // from another instance, waits and then reads the debited balance.
        auto stored = lock_current_save(work, request.from_account_id);
        auto debit = debit_for_gift(text_of(stored), request.gift_type, request.amount);
        // Set before the outcome is examined, so that a refused gift reports the balance too.
        result.balance = debit.balance;
        if (debit.outcome != gift_sent::sent) {
            result.outcome = debit.outcome;
            return result;
        }
        // Saves are stamped in seconds and gifts in milliseconds: 1700000000123 becomes 1700000000
        // here, while the gift keeps the full value. The debit is not visible to others until the
        // commit that also brings the gift.
        replace_save(work, request.from_account_id, stored, debit.record, request.now_ms / 1000);
        // The recipient's (account, time) pair is unique: a time another gift holds, or one
        // being taken by another instance right now, moves this gift on by a millisecond.
        for (result.timestamp = request.now_ms;; ++result.timestamp) {
            // A conflict yields an empty result rather than an error, which matters because an
            // error would abort the transaction and take the debit with it. The result carries the
            // timestamp finally used, which may be later than now_ms and is what accept_gift looks
            // the gift up by.
            auto inserted = work.exec_prepared("insert_gift", request.from_account_id,
                                               request.from_email, to_account_id, request.gift_type,
                                               request.amount, result.timestamp);
            if (!inserted.empty()) {
                break;
            }
        }
        work.commit();
        result.outcome = gift_sent::sent;
        return result;
    });
}

gift_accepted postgres_storage::accept_gift(std::int64_t account_id, std::int64_t timestamp,
                                            const std::string& username, std::int64_t now) {
    return pool_->run<read_committed>([&](pqxx::transaction_base& work) {
        // The conditional update is the claim: of many accepts of one gift, wherever they run,
        // one changes the row and the others find it taken.
        auto taken = work.exec_prepared("take_pending_gift", account_id, timestamp, now);
        // Covers a time at which the account has no gift as well as a gift accepted earlier.
        if (taken.empty()) {
            return gift_accepted::not_pending;
        }
        auto gift_type = taken[0][0].as<std::string>();
        auto amount = taken[0][1].as<std::int64_t>();
        // A first save of the recipient's may arrive meanwhile; replace_save never overwrites
        // it, but runs the accept again to credit that save.
        auto stored = lock_current_save(work, account_id);
        auto credit = credit_for_gift(text_of(stored), username, gift_type, amount);
        // Leaving without a commit also undoes the claim above, so the gift stays pending and can
        // be accepted later.
        if (credit.outcome != gift_accepted::accepted) {
            return credit.outcome;
        }
        // Claim and credit are committed together: a failure between them leaves the gift pending
        // and the balance unchanged.
        replace_save(work, account_id, stored, credit.record, now);
        work.commit();
        return gift_accepted::accepted;
    });
}

// Oldest first; the timestamp returned with each gift is the one accept_gift expects.
std::vector<pending_gift> postgres_storage::pending_gifts(std::int64_t account_id) {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        std::vector<pending_gift> gifts;
        for (const auto& row : work.exec_prepared("pending_gifts", account_id)) {
            gifts.push_back({row[0].as<std::string>(), row[1].as<std::string>(),
                             row[2].as<std::int64_t>(), row[3].as<std::int64_t>()});
        }
        return gifts;
    });
}

std::vector<found_player> postgres_storage::search_players(const std::string& text, int limit) {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        std::vector<found_player> players;
        for (const auto& row :
             work.exec_prepared("search_players", contains_pattern(text), limit)) {
            players.push_back(read_found_player(row));
        }
        return players;
    });
}

// Reads the full list of restricted ids rather than a difference, so a caller that missed a change
// is right again after one call.
std::vector<std::int64_t> postgres_storage::restricted_accounts() {
    return pool_->run<one_statement>([&](pqxx::transaction_base& work) {
        std::vector<std::int64_t> ids;
        for (const auto& row : work.exec_prepared("restricted_accounts")) {
            ids.push_back(row[0].as<std::int64_t>());
        }
        return ids;
    });
}

void postgres_storage::ping() {
    pool_->ping(PING_LIMIT);
}

// Tells trouble with the database from other errors: pqxx::failure is the base of the library's
// connection and SQL errors, and database_unreachable does not derive from what the first test
// looks for, so it is tested by itself. Other exceptions, such as a failed conversion of a field,
// give false.
bool postgres_storage::is_database_failure(const std::exception& error) const {
    return dynamic_cast<const pqxx::failure*>(&error) != nullptr ||
           dynamic_cast<const database_unreachable*>(&error) != nullptr;
}

}  // namespace glimmerfen::service
