#include "storage/postgres/postgres_save_versions.h"

namespace glimmerfen::service {

namespace {

save_version read_version(const pqxx::row& row) {
    return {row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), row[2].as<std::int64_t>(),
            row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), row[5].as<std::int64_t>()};
}

}  // namespace

std::vector<prepared_statement> save_version_statements() {
    return {
        {"lock_current_save",
         "SELECT game_state, updated_at FROM saves WHERE account_id = $1 FOR UPDATE"},
        {"insert_save_if_none",
         "INSERT INTO saves (account_id, game_state, updated_at) VALUES ($1, $2, $3) "
         "ON CONFLICT (account_id) DO NOTHING RETURNING account_id"},
        // The replaced text is copied within the server rather than sent back to it.
        {"keep_version",
         "INSERT INTO save_versions (account_id, saved_at, bytes, bubbles, diamonds, rubies, "
         "game_state) SELECT account_id, updated_at, $2, $3, $4, $5, game_state FROM saves "
         "WHERE account_id = $1"},
        {"update_save", "UPDATE saves SET game_state = $2, updated_at = $3 WHERE account_id = $1"},
        // Reads only the account's own rows, through the (account_id, id) index: the newest by
        // id, and the newest of each day within the kept days.
        {"prune_versions",
         "DELETE FROM save_versions WHERE account_id = $1 "
         "AND id NOT IN (SELECT id FROM save_versions WHERE account_id = $1 "
         "ORDER BY id DESC LIMIT $2) "
         "AND id NOT IN (SELECT max(id) FROM save_versions WHERE account_id = $1 "
         "AND saved_at >= $3 GROUP BY saved_at / 86400)"},
        {"list_versions",
         "SELECT id, saved_at, bytes, bubbles, diamonds, rubies FROM save_versions "
         "WHERE account_id = $1 ORDER BY id DESC"},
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
    return stored_save{rows[0][0].as<std::string>(), rows[0][1].as<std::int64_t>()};
}

void replace_save(pqxx::transaction_base& work, std::int64_t account_id,
                  const std::optional<stored_save>& replaced, const std::string& game_state,
                  std::int64_t now) {
    if (!replaced) {
        if (work.exec_prepared("insert_save_if_none", account_id, game_state, now).empty()) {
            throw pqxx::serialization_failure("a first save of the account arrived meanwhile");
        }
        return;
    }
    auto version = version_of(*replaced);
    work.exec_prepared("keep_version", account_id, version.bytes, version.bubbles, version.diamonds,
                       version.rubies);
    work.exec_prepared("prune_versions", account_id, KEPT_NEWEST, first_kept_day_start(now));
    work.exec_prepared("update_save", account_id, game_state, now);
}

std::vector<save_version> list_versions(pqxx::transaction_base& work, std::int64_t account_id) {
    std::vector<save_version> versions;
    for (const auto& row : work.exec_prepared("list_versions", account_id)) {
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
