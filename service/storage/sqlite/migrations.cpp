#include "storage/sqlite/migrations.h"

#include <array>
#include <string>

#include "storage/sqlite/sqlite_connection.h"

namespace glimmerfen::service {

namespace {

// Each entry takes the schema from version N to N + 1. Entries are never edited once released;
// a change of schema is a new entry at the end.
constexpr std::array MIGRATIONS = {
    R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    username TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    verified INTEGER NOT NULL DEFAULT 0,
    code_hash TEXT,
    code_expires_at INTEGER NOT NULL DEFAULT 0,
    code_attempts INTEGER NOT NULL DEFAULT 0,
    restriction TEXT CHECK (restriction IN ('banned', 'blocked')),
    restriction_message TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_account ON sessions(account_id);
CREATE TABLE saves (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    game_state TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE leaderboard (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    bubbles INTEGER NOT NULL CHECK (bubbles >= 0),
    username TEXT NOT NULL,
    timestamp INTEGER NOT NULL
);
CREATE INDEX leaderboard_bubbles ON leaderboard(bubbles);
)sql",
    // Sessions gain a time of last use (they expire unused) and a row number that orders logins
    // made within the same second. Sessions from before the upgrade count as used at the upgrade,
    // so that nobody is logged out by it.
    R"sql(
ALTER TABLE accounts ADD COLUMN code_sent_at INTEGER NOT NULL DEFAULT 0;
UPDATE accounts SET code_sent_at = created_at WHERE verified = 0;
CREATE TABLE sessions_with_use (
    id INTEGER PRIMARY KEY,
    token_hash BLOB NOT NULL UNIQUE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
);
INSERT INTO sessions_with_use (token_hash, account_id, created_at, last_used_at)
    SELECT token_hash, account_id, created_at, CAST(strftime('%s', 'now') AS INTEGER)
    FROM sessions ORDER BY created_at;
DROP TABLE sessions;
ALTER TABLE sessions_with_use RENAME TO sessions;
CREATE INDEX sessions_account ON sessions(account_id, last_used_at);
CREATE INDEX sessions_last_used ON sessions(last_used_at);
)sql",
    // Gifts between players. The game names a gift by its recipient and its time in milliseconds,
    // so that pair is unique; accepted gifts keep their row, which keeps a time from being
    // reused. The sender's address is kept as it was sent.
    R"sql(
CREATE TABLE gifts (
    id INTEGER PRIMARY KEY,
    from_account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    from_email TEXT NOT NULL,
    to_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    gift_type TEXT NOT NULL CHECK (gift_type IN ('bubbles', 'diamonds', 'rubies')),
    amount INTEGER NOT NULL CHECK (amount > 0),
    timestamp INTEGER NOT NULL,
    accepted_at INTEGER,
    UNIQUE (to_account_id, timestamp)
);
CREATE INDEX gifts_from ON gifts(from_account_id);
)sql",
    // Earlier versions of each save, pruned as they are added (save_versions.h). AUTOINCREMENT,
    // because a version's number is what a player restores it by: it must never come to mean
    // another save once the newest row was deleted.
    R"sql(
CREATE TABLE save_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    saved_at INTEGER NOT NULL,
    bytes INTEGER NOT NULL,
    bubbles INTEGER NOT NULL,
    diamonds INTEGER NOT NULL,
    rubies INTEGER NOT NULL,
    game_state TEXT NOT NULL
);
CREATE INDEX save_versions_account ON save_versions(account_id, id);
)sql",
    // The balances of each save, stored with it so that replacing it need not parse it again;
    // NULL where its writer did not know them.
    R"sql(
ALTER TABLE saves ADD COLUMN bubbles INTEGER;
ALTER TABLE saves ADD COLUMN diamonds INTEGER;
ALTER TABLE saves ADD COLUMN rubies INTEGER;
)sql",
    // Every save prunes its account's versions by their times. With the time in the index the
    // prune reads the index alone, not the rows themselves, whose records made it the dearest
    // statement of a save.
    R"sql(
DROP INDEX save_versions_account;
CREATE INDEX save_versions_account ON save_versions(account_id, id, saved_at);
)sql",
};

}  // namespace

int latest_schema_version() {
    return static_cast<int>(MIGRATIONS.size());
}

void apply_migrations(sqlite_connection& connection) {
    auto version = connection.query_int64("PRAGMA user_version");
    if (version > latest_schema_version()) {
        throw sqlite_error("the database was written by a newer glimmerfen-service (schema " +
                           std::to_string(version) + ")");
    }
    for (auto next = version; next < latest_schema_version(); ++next) {
        sqlite_transaction transaction(connection);
        connection.execute_script(MIGRATIONS[static_cast<size_t>(next)]);
        // The version is a number from this table, never input, so it may be spliced in.
        connection.execute_script(("PRAGMA user_version = " + std::to_string(next + 1)).c_str());
        transaction.commit();
    }
}

}  // namespace glimmerfen::service
