/*
 * Keeps accounts, sessions, saves, the leaderboard and gifts in one SQLite database, over a single
 * connection and one set of prepared statements that mutex_ guards. The public calls take that
 * mutex themselves, except put_save, which leaves it to the save queue: the thread that leads a
 * batch takes it and comes back through write_batch. Multi-step changes run in a transaction, so
 * an early return or an exception undoes them whole. Saves, restores and gifts all go through
 * read_save and write_save, which turn the save being replaced into a version in the same
 * transaction.
 */
#include "storage/sqlite/sqlite_storage.h"

#include <utility>

#include "storage/account_columns.h"
#include "storage/gift_balance_change.h"
#include "storage/search_pattern.h"
#include "storage/sqlite/migrations.h"
#include "storage/sqlite/sqlite_save_versions.h"

namespace glimmerfen::service {

namespace {

// The account columns of a row of a statement, for read_account.
struct sqlite_row {
    // A reference to a live statement, not a copy of its row: the columns must be read before the
    // statement is stepped again or reset.
    const sqlite_statement& statement;
    std::int64_t int64(int column) const { return statement.column_int64(column); }
    std::string text(int column) const { return statement.column_text(column); }
    std::optional<std::string> optional_text(int column) const {
        return statement.column_optional_text(column);
    }
};

void configure(sqlite_connection& connection) {
    if (connection.query_text("PRAGMA journal_mode = WAL") != "wal") {
        throw sqlite_error("the database cannot use write-ahead logging");
    }
    // These settings belong to the connection, not to the file, so they are made at every open.
    // With synchronous FULL each commit syncs the write-ahead log, which is what makes an
    // acknowledged save durable. Without foreign_keys the ON DELETE clauses of the schema would do
    // nothing. The timeout lets a statement wait up to 5 seconds for a lock held by another
    // connection.
    connection.execute_script(
        "PRAGMA synchronous = FULL;"
        "PRAGMA foreign_keys = ON;"
        "PRAGMA busy_timeout = 5000;");
}

}  // namespace

// Every statement is compiled when this is built, so the tables and columns it names must exist by
// then. Each statement holds one set of bindings and one current row, which is why its use is
// confined to the holder of the mutex and ended by a statement_use.
struct sqlite_storage::statements {
    explicit statements(sqlite3* db)
        : find_account(db, account_query("FROM accounts a WHERE a.email = ?1")),
          registration_state(db, "SELECT verified, code_expires_at FROM accounts WHERE email = ?1"),
          upsert_pending(db,
                         "INSERT INTO accounts (email, username, password_hash, verified, "
                         "code_hash, code_expires_at, code_attempts, created_at, code_sent_at) "
                         "VALUES (?1, ?2, ?3, 0, ?4, ?5, 0, ?6, ?6) "
                         "ON CONFLICT(email) DO UPDATE SET username = excluded.username, "
                         "password_hash = excluded.password_hash, code_hash = excluded.code_hash, "
                         "code_expires_at = excluded.code_expires_at, code_attempts = 0, "
                         "code_sent_at = excluded.code_sent_at "
                         "WHERE verified = 0 AND code_expires_at <= excluded.code_sent_at"),
          renew_code(db,
                     "UPDATE accounts SET code_hash = ?2, code_sent_at = ?3 "
                     "WHERE id = ?1 AND verified = 0 AND code_expires_at > ?3 "
                     "AND code_sent_at <= ?4 AND code_attempts < ?5"),
          allow_resend(db,
                       "UPDATE accounts SET code_sent_at = 0 WHERE email = ?1 AND verified = 0"),
          mark_verified(db,
                        "UPDATE accounts SET verified = 1, code_hash = NULL, code_attempts = 0 "
                        "WHERE id = ?1 AND verified = 0 AND code_hash = ?2 "
                        "AND code_expires_at > ?3 AND code_attempts < ?4"),
          count_failed_code(db,
                            "UPDATE accounts SET code_attempts = code_attempts + 1 "
                            "WHERE id = ?1 AND code_attempts < ?2"),
          set_restriction(db,
                          "UPDATE accounts SET restriction = ?1, restriction_message = ?2 "
                          "WHERE email = ?3"),
          add_session(db,
                      "INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) "
                      "VALUES (?1, ?2, ?3, ?3)"),
          trim_sessions(db,
                        "DELETE FROM sessions WHERE account_id = ?1 AND id NOT IN "
                        "(SELECT id FROM sessions WHERE account_id = ?1 "
                        "ORDER BY last_used_at DESC, id DESC LIMIT ?2)"),
          account_for_session(db, account_query(", s.last_used_at FROM sessions s JOIN accounts a "
                                                "ON a.id = s.account_id WHERE s.token_hash = ?1 "
                                                "AND s.last_used_at > ?2")),
          touch_session(db, "UPDATE sessions SET last_used_at = ?2 WHERE token_hash = ?1"),
          remove_session(db, "DELETE FROM sessions WHERE token_hash = ?1"),
          remove_expired_sessions(db, "DELETE FROM sessions WHERE last_used_at <= ?1"),
          put_save(db,
                   "INSERT INTO saves (account_id, game_state, updated_at, bubbles, diamonds, "
                   "rubies) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                   "ON CONFLICT(account_id) DO UPDATE SET game_state = excluded.game_state, "
                   "updated_at = excluded.updated_at, bubbles = excluded.bubbles, "
                   "diamonds = excluded.diamonds, rubies = excluded.rubies"),
          get_save(db, "SELECT game_state FROM saves WHERE account_id = ?1"),
          read_save(db,
                    "SELECT game_state, updated_at, bubbles, diamonds, rubies FROM saves "
                    "WHERE account_id = ?1"),
          get_leaderboard_entry(db,
                                "SELECT bubbles, username, timestamp FROM leaderboard "
                                "WHERE account_id = ?1"),
          put_leaderboard_entry(db,
                                "INSERT INTO leaderboard (account_id, bubbles, username, "
                                "timestamp) VALUES (?1, ?2, ?3, ?4) "
                                "ON CONFLICT(account_id) DO UPDATE SET bubbles = excluded.bubbles, "
                                "username = excluded.username, timestamp = excluded.timestamp"),
          all_scores(db, "SELECT bubbles, account_id FROM leaderboard"),
          account_count(db, "SELECT count(*) FROM accounts"),
          insert_seeded_account(db,
                                "INSERT INTO accounts (email, username, password_hash, verified, "
                                "created_at) VALUES (?1, ?2, '', 0, ?3) RETURNING id"),
          gift_recipient(db,
                         "SELECT id, verified, restriction IS NOT NULL FROM accounts "
                         "WHERE email = ?1"),
          gift_time_taken(db, "SELECT 1 FROM gifts WHERE to_account_id = ?1 AND timestamp = ?2"),
          insert_gift(db,
                      "INSERT INTO gifts (from_account_id, from_email, to_account_id, gift_type, "
                      "amount, timestamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          find_pending_gift(db,
                            "SELECT gift_type, amount FROM gifts WHERE to_account_id = ?1 "
                            "AND timestamp = ?2 AND accepted_at IS NULL"),
          mark_gift_accepted(db,
                             "UPDATE gifts SET accepted_at = ?3 WHERE to_account_id = ?1 "
                             "AND timestamp = ?2 AND accepted_at IS NULL"),
          pending_gifts(db,
                        "SELECT from_email, gift_type, amount, timestamp FROM gifts "
                        "WHERE to_account_id = ?1 AND accepted_at IS NULL ORDER BY timestamp"),
          search_players(db,
                         "SELECT a.username, a.email, "
                         "COALESCE(CASE WHEN json_valid(s.game_state) THEN "
                         "CAST(json_extract(s.game_state, '$.combatLevel') AS INTEGER) END, 1), "
                         "COALESCE(CASE WHEN json_valid(s.game_state) THEN "
                         "CAST(json_extract(s.game_state, '$.bubbleCount') AS INTEGER) END, 0) "
                         "FROM accounts a LEFT JOIN saves s ON s.account_id = a.id "
                         "WHERE a.verified = 1 AND (a.username LIKE ?1 ESCAPE '\\' "
                         "OR a.email LIKE ?1 ESCAPE '\\') "
                         "ORDER BY a.username COLLATE NOCASE, a.email LIMIT ?2"),
          versions(db) {}

    sqlite_statement find_account;
    sqlite_statement registration_state;
    // The WHERE of the update repeats the checks of register_pending: a verified account, or one
    // whose code still runs, is left untouched. An account that is replaced keeps its id and
    // created_at, and its count of failed codes starts again at 0.
    sqlite_statement upsert_pending;
    // Neither code_expires_at nor code_attempts is changed, so a new code gives no more time and
    // no more tries than the one it replaces.
    sqlite_statement renew_code;
    sqlite_statement allow_resend;
    sqlite_statement mark_verified;
    sqlite_statement count_failed_code;
    sqlite_statement set_restriction;
    sqlite_statement add_session;
    // Keeps the ?2 most recently used sessions of the account. The id breaks ties between sessions
    // last used in the same second, in favour of the later login.
    sqlite_statement trim_sessions;
    sqlite_statement account_for_session;
    sqlite_statement touch_session;
    sqlite_statement remove_session;
    sqlite_statement remove_expired_sessions;
    sqlite_statement put_save;
    sqlite_statement get_save;
    sqlite_statement read_save;
    sqlite_statement get_leaderboard_entry;
    sqlite_statement put_leaderboard_entry;
    sqlite_statement all_scores;
    sqlite_statement account_count;
    // RETURNING hands back the new row's id, so this insert is run with step and a column read,
    // not with execute.
    sqlite_statement insert_seeded_account;
    sqlite_statement gift_recipient;
    // Looks at accepted gifts too, since the UNIQUE (to_account_id, timestamp) of the table counts
    // them as well.
    sqlite_statement gift_time_taken;
    sqlite_statement insert_gift;
    sqlite_statement find_pending_gift;
    sqlite_statement mark_gift_accepted;
    sqlite_statement pending_gifts;
    // json_extract raises an error on malformed JSON, so json_valid is asked first; otherwise one
    // damaged save would fail the whole search. A player whose save is absent, damaged or lacks
    // the field is still listed, with level 1 and 0 bubbles, through the LEFT JOIN and COALESCE.
    sqlite_statement search_players;
    sqlite_save_versions versions;
};

sqlite_storage::sqlite_storage(const std::string& path, save_queue_hooks hooks)
    : connection_(path), saves_(std::move(hooks)) {
    // The order matters: foreign_keys cannot be changed inside a transaction, and the migrations
    // open their own; the statements in turn need the newest schema to compile against.
    configure(connection_);
    apply_migrations(connection_);
    statements_ = std::make_unique<statements>(connection_.handle());
}

// Statements are finalised before the connection closes; closing the last connection
// checkpoints the write-ahead log into the database file.
sqlite_storage::~sqlite_storage() {
    statements_.reset();
}

std::optional<account> sqlite_storage::find_account(const std::string& email) {
    std::lock_guard lock(mutex_);
    statement_use query(statements_->find_account);
    query->bind(1, email);
    if (!query->step()) {
        return std::nullopt;
    }
    // The account is built before `query` goes out of scope and resets the statement, so the row
    // is still there to read.
    return read_account(sqlite_row{statements_->find_account});
}

// Creates an unverified account or takes over one whose code has run out. An address is held while
// its code is valid: with code_expires_at 1000, a registration at 999 answers held and one at 1000
// answers replaced. The check and the write share the lock and the transaction, so the state read
// is the state written over.
registration_outcome sqlite_storage::register_pending(const pending_account& pending) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    // Three states: empty when the address has no account, false when it has an unverified one,
    // true when it is verified. The result at the end tells created from replaced by whether this
    // holds a value.
    std::optional<bool> verified;
    std::int64_t code_expires_at = 0;
    {
        statement_use query(statements_->registration_state);
        query->bind(1, pending.email);
        if (query->step()) {
            verified = statements_->registration_state.column_int64(0) != 0;
            code_expires_at = statements_->registration_state.column_int64(1);
        }
    }
    if (verified.value_or(false)) {
        return registration_outcome::already_verified;
    }
    if (verified && code_expires_at > pending.now) {
        return registration_outcome::held;
    }
    {
        statement_use upsert(statements_->upsert_pending);
        upsert->bind(1, pending.email)
            .bind(2, pending.username)
            .bind(3, pending.password_hash)
            .bind(4, pending.code_hash)
            .bind(5, pending.code_expires_at)
            .bind(6, pending.now);
        upsert->execute();
    }
    transaction.commit();
    return verified ? registration_outcome::replaced : registration_outcome::created;
}

// All conditions sit in the one UPDATE, so checking the code and using it up cannot come apart.
// Success clears code_hash, which makes a second try with the same code match no row. False does
// not say which condition failed: wrong code, expired (at code_expires_at itself already), too
// many attempts, or already verified. With max_attempts 5, four failures still allow a try and
// five do not.
bool sqlite_storage::mark_verified(std::int64_t account_id, const std::string& code_hash,
                                   std::int64_t now, int max_attempts) {
    std::lock_guard lock(mutex_);
    statement_use update(statements_->mark_verified);
    update->bind(1, account_id).bind(2, code_hash).bind(3, now).bind(4, max_attempts);
    return update->execute() == 1;
}

// Replaces the code of an unverified account if the last one was sent at or before `sent_before`
// and is still valid. With sent_before 940, a code sent at 940 may be renewed and one sent at 941
// may not. Because the same statement records the new sending time, a second request with that
// bound changes nothing.
bool sqlite_storage::renew_code(std::int64_t account_id, const std::string& code_hash,
                                std::int64_t now, std::int64_t sent_before, int max_attempts) {
    std::lock_guard lock(mutex_);
    statement_use update(statements_->renew_code);
    update->bind(1, account_id)
        .bind(2, code_hash)
        .bind(3, now)
        .bind(4, sent_before)
        .bind(5, max_attempts);
    return update->execute() == 1;
}

// Sets the time of sending to 0, so the waiting time that renew_code checks no longer stands in
// the way of the next request.
void sqlite_storage::allow_resend(const std::string& email) {
    std::lock_guard lock(mutex_);
    statement_use update(statements_->allow_resend);
    update->bind(1, email);
    update->execute();
}

// Stops counting at max_attempts, the value from which mark_verified and renew_code refuse when
// given the same limit.
void sqlite_storage::count_failed_code(std::int64_t account_id, int max_attempts) {
    std::lock_guard lock(mutex_);
    statement_use update(statements_->count_failed_code);
    update->bind(1, account_id).bind(2, max_attempts);
    update->execute();
}

// Sets the restriction, or lifts it by writing NULL to both columns when `restricted` is empty.
// The table accepts only 'banned' and 'blocked' as a status. False means that no account has this
// address.
bool sqlite_storage::set_restriction(const std::string& email,
                                     const std::optional<restriction>& restricted) {
    std::lock_guard lock(mutex_);
    statement_use update(statements_->set_restriction);
    if (restricted) {
        update->bind(1, restricted->status).bind_optional(2, restricted->message);
    } else {
        update->bind_null(1).bind_null(2);
    }
    update->bind(3, email);
    return update->execute() == 1;
}

// Adds the session and trims the account to rules.max_per_account in one transaction, so the limit
// also holds if either step fails. The insert comes first so that the new session counts: with a
// limit of 3 and sessions last used at 10, 20 and 30, a login at 40 removes the one from 10.
void sqlite_storage::add_session(const std::string& token_hash, std::int64_t account_id,
                                 std::int64_t now, const session_rules& rules) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    {
        statement_use insert(statements_->add_session);
        insert->bind_blob(1, token_hash).bind(2, account_id).bind(3, now);
        insert->execute();
    }
    {
        statement_use trim(statements_->trim_sessions);
        trim->bind(1, account_id).bind(2, static_cast<std::int64_t>(rules.max_per_account));
        trim->execute();
    }
    transaction.commit();
}

std::optional<live_session> sqlite_storage::account_for_session(const std::string& token_hash,
                                                                std::int64_t now,
                                                                const session_rules& rules) {
    std::lock_guard lock(mutex_);
    live_session found;
    {
        statement_use query(statements_->account_for_session);
        // A session lives while its last use is later than this bound. With a lifetime of 100 and
        // now at 1000 the bound is 900: one last used at 901 is found, one at 900 is not.
        // remove_expired_sessions deletes with <= on the same bound, so the two never disagree.
        query->bind_blob(1, token_hash).bind(2, now - rules.lifetime_seconds);
        if (!query->step()) {
            return std::nullopt;
        }
        found.owner = read_account(sqlite_row{statements_->account_for_session});
        // The query selects last_used_at right after the account columns, so their count is its
        // index.
        found.last_used_at = statements_->account_for_session.column_int64(ACCOUNT_COLUMN_COUNT);
    }
    // Writes the time of use only once the stored one is old enough, which spares most lookups in
    // quick succession a disk write. The stored time may therefore lag by less than
    // refresh_after_seconds, and a session may expire that much early: with a refresh of 60, a use
    // at 999 leaves a stored 940 as it is. refresh_after_seconds must stay below the lifetime, or
    // no use would ever be recorded in time.
    if (now - found.last_used_at >= rules.refresh_after_seconds) {
        statement_use touch(statements_->touch_session);
        touch->bind_blob(1, token_hash).bind(2, now);
        touch->execute();
        found.last_used_at = now;
    }
    return found;
}

void sqlite_storage::remove_session(const std::string& token_hash) {
    std::lock_guard lock(mutex_);
    statement_use remove(statements_->remove_session);
    remove->bind_blob(1, token_hash);
    remove->execute();
}

void sqlite_storage::remove_expired_sessions(std::int64_t now, const session_rules& rules) {
    std::lock_guard lock(mutex_);
    statement_use remove(statements_->remove_expired_sessions);
    remove->bind(1, now - rules.lifetime_seconds);
    remove->execute();
}

// Must not lock mutex_ itself: the leader locks it inside submit, and a std::mutex cannot be taken
// twice by one thread. The queue holds only pointers to `save` and `saved`; both outlive their use
// because submit returns after the batch was written.
void sqlite_storage::put_save(std::int64_t account_id, const new_save& saved, std::int64_t now) {
    queued_save save{account_id, &saved, now, nullptr, false};
    saves_.submit(save, mutex_, [this](const auto& batch) { write_batch(batch); });
}

std::uint64_t sqlite_storage::save_batches() const {
    return saves_.batches();
}

// Runs on the leader's thread with mutex_ already held. A batch of one goes straight to
// write_alone, since a shared attempt would gain it nothing and only repeat the work on failure.
void sqlite_storage::write_batch(const std::vector<queued_save*>& batch) {
    if (batch.size() > 1 && write_together(batch)) {
        return;
    }
    for (auto* save : batch) {
        write_alone(*save);
    }
}

// A savepoint a save would let one save fail alone inside the batch, but opening and releasing
// it cost more than the rest of SQLite's work on a save. Saves seldom fail, so the batch is
// written without them, and only when one fails is the batch rolled back and each save written
// again in a transaction of its own.
bool sqlite_storage::write_together(const std::vector<queued_save*>& batch) {
    try {
        sqlite_transaction transaction(connection_);
        for (auto* save : batch) {
            // The stored save is read again for each entry, so it includes what this transaction
            // wrote before. If one account has A and then B in the batch over a stored S, S and A
            // are kept as versions and B ends as the save.
            write_save(save->account_id, read_save(save->account_id), *save->save, save->now);
        }
        transaction.commit();
        // By the time the catch below runs, unwinding has destroyed the transaction and rolled it
        // back, so the retry starts from the state before the batch. The error is dropped on
        // purpose: writing each save alone shows which one it belongs to.
        return true;
    } catch (...) {
        return false;
    }
}

void sqlite_storage::write_alone(queued_save& save) {
    try {
        sqlite_transaction transaction(connection_);
        write_save(save.account_id, read_save(save.account_id), *save.save, save.now);
        transaction.commit();
    } catch (...) {
        // Recorded in the save, not thrown: an exception leaving write_batch would fail every save
        // of the batch, including those already committed.
        save.error = std::current_exception();
    }
}

std::optional<std::string> sqlite_storage::get_save(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    statement_use query(statements_->get_save);
    query->bind(1, account_id);
    if (!query->step()) {
        return std::nullopt;
    }
    return statements_->get_save.column_text(0);
}

std::optional<leaderboard_entry> sqlite_storage::get_leaderboard_entry(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    statement_use query(statements_->get_leaderboard_entry);
    query->bind(1, account_id);
    if (!query->step()) {
        return std::nullopt;
    }
    const auto& row = statements_->get_leaderboard_entry;
    return leaderboard_entry{account_id, row.column_int64(0), row.column_text(1),
                             row.column_int64(2)};
}

void sqlite_storage::put_leaderboard_entry(const leaderboard_entry& entry) {
    std::lock_guard lock(mutex_);
    statement_use upsert(statements_->put_leaderboard_entry);
    upsert->bind(1, entry.account_id)
        .bind(2, entry.bubbles)
        .bind(3, entry.username)
        .bind(4, entry.timestamp);
    upsert->execute();
}

// `visit` runs with mutex_ held and the query in mid-row, so it must not call back into this
// storage, and other callers wait until it has seen every score.
void sqlite_storage::for_each_score(
    const std::function<void(std::int64_t bubbles, std::int64_t account_id)>& visit) {
    std::lock_guard lock(mutex_);
    statement_use query(statements_->all_scores);
    while (query->step()) {
        visit(statements_->all_scores.column_int64(0), statements_->all_scores.column_int64(1));
    }
}

std::int64_t sqlite_storage::account_count() {
    std::lock_guard lock(mutex_);
    statement_use query(statements_->account_count);
    return query->step() ? statements_->account_count.column_int64(0) : 0;
}

// Adds an unverified account and a leaderboard entry for each player, all or none. Addresses are
// unique in the table, so one that already exists makes its insert fail. The inner block ends the
// insert before the score is written, because an insert with RETURNING stays active until it is
// reset.
void sqlite_storage::seed_players(const std::vector<seeded_player>& players, std::int64_t now) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    for (const auto& player : players) {
        std::int64_t id = 0;
        {
            statement_use insert(statements_->insert_seeded_account);
            insert->bind(1, player.email).bind(2, player.username).bind(3, now);
            if (insert->step()) {
                id = statements_->insert_seeded_account.column_int64(0);
            }
        }
        statement_use score(statements_->put_leaderboard_entry);
        score->bind(1, id).bind(2, player.bubbles).bind(3, player.username).bind(4, now);
        score->execute();
    }
    transaction.commit();
}

std::vector<save_version> sqlite_storage::save_versions(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    return statements_->versions.list(account_id);
}

// Makes an earlier version the account's save again. The save it replaces becomes a version
// itself, so a restore can be undone by another restore. Any outcome but restored returns before
// anything is written.
save_restore_result sqlite_storage::restore_save(std::int64_t account_id, std::int64_t version_id,
                                                 std::int64_t now) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    // Read whole, text included, before write_save: keeping the current save prunes the account's
    // versions, and this very one may be among those removed.
    auto found = statements_->versions.find(version_id);
    save_restore_result result{restore_outcome(found, account_id), {}};
    if (result.outcome != save_restored::restored) {
        return result;
    }
    result.version = found->version;
    const auto& version = found->version;
    write_save(account_id, read_save(account_id),
               new_save(found->game_state,
                        record_balances{version.bubbles, version.diamonds, version.rubies}),
               now);
    transaction.commit();
    return result;
}

// Takes no lock: the caller holds mutex_, and reads in the same transaction as the write that
// follows.
std::optional<stored_save> sqlite_storage::read_save(std::int64_t account_id) {
    statement_use query(statements_->read_save);
    query->bind(1, account_id);
    if (!query->step()) {
        return std::nullopt;
    }
    const auto& row = statements_->read_save;
    stored_save stored{row.column_text(0), row.column_int64(1), std::nullopt};
    // One column decides for all three, because write_save stores the balances together or not at
    // all.
    if (!row.column_is_null(2)) {
        stored.balances =
            record_balances{row.column_int64(2), row.column_int64(3), row.column_int64(4)};
    }
    return stored;
}

// `replaced` must be what read_save gave in this transaction, as it is what gets kept as a
// version. It is passed in because the gift calls need the same record to work out the new one.
// Empty means the account's first save, which leaves no version behind.
void sqlite_storage::write_save(std::int64_t account_id, const std::optional<stored_save>& replaced,
                                const new_save& save, std::int64_t now) {
    if (replaced) {
        statements_->versions.keep(account_id, *replaced, now);
    }
    statement_use upsert(statements_->put_save);
    upsert->bind(1, account_id).bind(2, save.game_state).bind(3, now);
    if (save.balances) {
        upsert->bind(4, save.balances->bubbles)
            .bind(5, save.balances->diamonds)
            .bind(6, save.balances->rubies);
    } else {
        // The nulls are bound explicitly so that the upsert clears the old balances; left in place
        // they would describe a text that is gone.
        upsert->bind_null(4).bind_null(5).bind_null(6);
    }
    upsert->execute();
}

// The first millisecond from `from_ms` on that no other gift to this recipient has.
std::int64_t sqlite_storage::free_gift_time(std::int64_t to_account_id, std::int64_t from_ms) {
    for (std::int64_t time = from_ms;; ++time) {
        // Made anew on each round, because SQLite refuses to bind to a statement that was stepped
        // and not reset. With 5000 and 5001 taken, a search from 5000 answers 5002.
        statement_use query(statements_->gift_time_taken);
        query->bind(1, to_account_id).bind(2, time);
        if (!query->step()) {
            return time;
        }
    }
}

// Debits the sender's save and records the gift in one transaction, so bubbles, diamonds or rubies
// are neither lost nor doubled if a step fails. Each refusal returns before the first write.
gift_send_result sqlite_storage::send_gift(const gift_request& request) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    gift_send_result result;
    std::int64_t to_account_id = 0;
    {
        statement_use query(statements_->gift_recipient);
        query->bind(1, request.to_email);
        const auto& row = statements_->gift_recipient;
        // An unknown address and an unverified account give the same answer. The columns may be
        // read only after step found a row, which the order of this condition ensures.
        if (!query->step() || row.column_int64(1) == 0) {
            result.outcome = gift_sent::no_recipient;
            return result;
        }
        if (row.column_int64(2) != 0) {
            result.outcome = gift_sent::recipient_restricted;
            return result;
        }
        to_account_id = row.column_int64(0);
    }
    auto stored = read_save(request.from_account_id);
    auto debit = debit_for_gift(text_of(stored), request.gift_type, request.amount);
    // Set before the outcome is checked, so a refused debit also reports its balance to the
    // caller.
    result.balance = debit.balance;
    if (debit.outcome != gift_sent::sent) {
        result.outcome = debit.outcome;
        return result;
    }
    // Saves are timed in seconds, gifts in milliseconds: 12999 ms is stored with the save as 12.
    write_save(request.from_account_id, stored, debit.record, request.now_ms / 1000);
    // The time found stays free until the insert below, as both happen under the same lock and
    // transaction. It may be later than now_ms, so the caller must use the timestamp in the result
    // to name the gift.
    result.timestamp = free_gift_time(to_account_id, request.now_ms);
    {
        statement_use insert(statements_->insert_gift);
        insert->bind(1, request.from_account_id)
            .bind(2, request.from_email)
            .bind(3, to_account_id)
            .bind(4, request.gift_type)
            .bind(5, request.amount)
            .bind(6, result.timestamp);
        insert->execute();
    }
    transaction.commit();
    result.outcome = gift_sent::sent;
    return result;
}

// Marks the gift accepted and credits the recipient's save together. `timestamp` is the gift's
// name in milliseconds, while `now` is in seconds and goes into accepted_at. A gift already
// accepted no longer matches the pending query, so repeating the call answers not_pending and
// credits nothing.
gift_accepted sqlite_storage::accept_gift(std::int64_t account_id, std::int64_t timestamp,
                                          const std::string& username, std::int64_t now) {
    std::lock_guard lock(mutex_);
    sqlite_transaction transaction(connection_);
    std::string gift_type;
    std::int64_t amount = 0;
    {
        statement_use query(statements_->find_pending_gift);
        query->bind(1, account_id).bind(2, timestamp);
        if (!query->step()) {
            return gift_accepted::not_pending;
        }
        gift_type = statements_->find_pending_gift.column_text(0);
        amount = statements_->find_pending_gift.column_int64(1);
    }
    {
        statement_use mark(statements_->mark_gift_accepted);
        mark->bind(1, account_id).bind(2, timestamp).bind(3, now);
        if (mark->execute() != 1) {
            return gift_accepted::not_pending;
        }
    }
    auto stored = read_save(account_id);
    auto credit = credit_for_gift(text_of(stored), username, gift_type, amount);
    if (credit.outcome != gift_accepted::accepted) {
        // Returning without a commit also takes back the mark made above, so the gift stays
        // pending and can be accepted later.
        return credit.outcome;
    }
    write_save(account_id, stored, credit.record, now);
    transaction.commit();
    return gift_accepted::accepted;
}

std::vector<pending_gift> sqlite_storage::pending_gifts(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    std::vector<pending_gift> gifts;
    statement_use query(statements_->pending_gifts);
    query->bind(1, account_id);
    const auto& row = statements_->pending_gifts;
    while (query->step()) {
        gifts.push_back(
            {row.column_text(0), row.column_text(1), row.column_int64(2), row.column_int64(3)});
    }
    return gifts;
}

std::vector<found_player> sqlite_storage::search_players(const std::string& text, int limit) {
    std::lock_guard lock(mutex_);
    std::vector<found_player> players;
    statement_use query(statements_->search_players);
    // The one pattern is matched against both the username and the address.
    query->bind(1, contains_pattern(text)).bind(2, static_cast<std::int64_t>(limit));
    const auto& row = statements_->search_players;
    while (query->step()) {
        players.push_back(
            {row.column_text(0), row.column_text(1), row.column_int64(2), row.column_int64(3)});
    }
    return players;
}

void sqlite_storage::ping() {
    // Waits behind a running search: a database that busy is not ready for more.
    std::lock_guard lock(mutex_);
    connection_.query_int64("SELECT 1");
}

// Tells errors raised as sqlite_error, or a type derived from it, from other exceptions that reach
// the caller.
bool sqlite_storage::is_database_failure(const std::exception& error) const {
    return dynamic_cast<const sqlite_error*>(&error) != nullptr;
}

}  // namespace glimmerfen::service
