#include "storage/postgres/postgres_save_versions.h"

namespace glimmerfen::service {

namespace {

// The statements that read an account's versions run unprepared, so that each is planned for the
// table as it is then. PostgreSQL keeps a prepared statement's generic plan for the life of the
// connection; one made while save_versions was nearly empty (a new database, or one just
// upgraded) scans the whole table, and kept doing so on every save until an ANALYZE.
//
// The prune, the new version and the new save go in one round trip. Every part sees the rows as
// they were before the statement: the prune does not see the version being added (prune_bounds
// allows for it), and the version copies the save being replaced within the server rather than
// having it sent back. The prune reads only the account's own rows, through the (account_id, id)
// index.
constexpr const char* REPLACE_SAVE =
    "WITH pruned AS (DELETE FROM save_versions WHERE account_id = $1 "
    "AND id NOT IN (SELECT id FROM save_versions WHERE account_id = $1 "
    "ORDER BY id DESC LIMIT $2) "
    "AND id NOT IN (SELECT max(id) FROM save_versions WHERE account_id = $1 "
    "AND saved_at >= $3 AND saved_at / 86400 <> $4 GROUP BY saved_at / 86400)), "
    "kept AS (INSERT INTO save_versions (account_id, saved_at, bytes, bubbles, diamonds, "
    "rubies, game_state) SELECT account_id, updated_at, $5, $6, $7, $8, game_state "
    "FROM saves WHERE account_id = $1) "
    "UPDATE saves SET game_state = $9, updated_at = $10, bubbles = $11, diamonds = $12, "
    "rubies = $13 WHERE account_id = $1";

constexpr const char* LIST_VERSIONS =
    "SELECT id, saved_at, bytes, bubbles, diamonds, rubies FROM save_versions "
    "WHERE account_id = $1 ORDER BY id DESC";

save_version read_version(const pqxx::row& row) {
    return {row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), row[2].as<std::int64_t>(),
            row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), row[5].as<std::int64_t>()};
}

}  // namespace

std::vector<prepared_statement> save_version_statements() {
    return {
        {"lock_current_save",
         "SELECT game_state, updated_at, bubbles, diamonds, rubies FROM saves "
         "WHERE account_id = $1 FOR UPDATE"},
        {"insert_save_if_none",
         "INSERT INTO saves (account_id, game_state, updated_at, bubbles, diamonds, rubies) "
         "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (account_id) DO NOTHING "
         "RETURNING account_id"},
        {"find_version",
         "SELECT id, saved_at, bytes, bubbles, diamonds, rubies, account_id, game_state "
         "FROM save_versions WHERE id = $1"},
    };
}

std::optional<stored_save> lock_current_save(pqxx::transaction_base& work,
                                             std::int64_t account_id) {
    auto rows = work.exec_prepared("lock_current_save", account_id);
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto& row = rows[0];
    stored_save stored{row[0].as<std::string>(), row[1].as<std::int64_t>(), std::nullopt};
    if (!row[2].is_null()) {
        stored.balances = record_balances{row[2].as<std::int64_t>(), row[3].as<std::int64_t>(),
                                          row[4].as<std::int64_t>()};
    }
    return stored;
}

namespace {

// A balance to bind: NULL where the writer did not know the save's balances.
std::optional<std::int64_t> balance(const new_save& save, std::int64_t record_balances::*which) {
    if (!save.balances) {
        return std::nullopt;
    }
    return (*save.balances).*which;
}

}  // namespace

void replace_save(pqxx::transaction_base& work, std::int64_t account_id,
                  const std::optional<stored_save>& replaced, const new_save& save,
                  std::int64_t now) {
    auto bubbles = balance(save, &record_balances::bubbles);
    auto diamonds = balance(save, &record_balances::diamonds);
    auto rubies = balance(save, &record_balances::rubies);
    if (!replaced) {
        if (work.exec_prepared("insert_save_if_none", account_id, save.game_state, now, bubbles,
                               diamonds, rubies)
                .empty()) {
            throw pqxx::serialization_failure("a first save of the account arrived meanwhile");
        }
        return;
    }
    auto version = version_of(*replaced);
    auto bounds = prune_bounds_for(version, now);
    work.exec_params(REPLACE_SAVE, account_id, bounds.newest_kept, bounds.first_day_start,
                     bounds.added_day, version.bytes, version.bubbles, version.diamonds,
                     version.rubies, save.game_state, now, bubbles, diamonds, rubies);
}

std::vector<save_version> list_versions(pqxx::transaction_base& work, std::int64_t account_id) {
    std::vector<save_version> versions;
    for (const auto& row : work.exec_params(LIST_VERSIONS, account_id)) {
        versions.push_back(read_version(row));
    }
    return versions;
}

std::optional<found_version> find_version(pqxx::transaction_base& work, std::int64_t version_id) {
    auto rows = work.exec_prepared("find_version", version_id);
    if (rows.empty()) {
        return std::nullopt;
    }
    return found_version{rows[0][6].as<std::int64_t>(), read_version(rows[0]),
                         rows[0][7].as<std::string>()};
}

}  // namespace glimmerfen::service
