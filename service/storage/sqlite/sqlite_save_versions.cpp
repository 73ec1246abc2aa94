/*
 * Stores an account's overwritten saves as versions and thins them out. keep() first prunes the
 * older versions, then inserts the replaced save; list() and find() read back through one shared
 * column order. The four statements are prepared once and shared by the calls, so two calls must
 * not overlap.
 */
#include "storage/sqlite/sqlite_save_versions.h"

#include <string>

namespace glimmerfen::service {

namespace {

// The columns of a version in the order read_version reads them.
const std::string VERSION_COLUMNS = "id, saved_at, bytes, bubbles, diamonds, rubies";

// `first` is the position of id; the other five columns must follow it in the order of
// VERSION_COLUMNS.
save_version read_version(const sqlite_statement& row, int first) {
    return {row.column_int64(first),     row.column_int64(first + 1), row.column_int64(first + 2),
            row.column_int64(first + 3), row.column_int64(first + 4), row.column_int64(first + 5)};
}

}  // namespace

// The prune reads only the account's own rows, through the (account_id, id) index.
sqlite_save_versions::sqlite_save_versions(sqlite3* db)
    : insert_(db,
              "INSERT INTO save_versions (account_id, saved_at, bytes, bubbles, diamonds, rubies, "
              "game_state) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
      prune_(db,
             "DELETE FROM save_versions WHERE account_id = ?1 "
             "AND id NOT IN (SELECT id FROM save_versions WHERE account_id = ?1 "
             "ORDER BY id DESC LIMIT ?2) "
             "AND id NOT IN (SELECT max(id) FROM save_versions WHERE account_id = ?1 "
             "AND saved_at >= ?3 AND saved_at / 86400 <> ?4 GROUP BY saved_at / 86400)"),
      list_(db, "SELECT " + VERSION_COLUMNS +
                    " FROM save_versions WHERE account_id = ?1 ORDER BY id DESC"),
      find_(db, "SELECT " + VERSION_COLUMNS +
                    ", account_id, game_state FROM save_versions WHERE id = ?1") {}

void sqlite_save_versions::keep(std::int64_t account_id, const stored_save& replaced,
                                std::int64_t now) {
    auto version = version_of(replaced);
    auto bounds = prune_bounds_for(version, now);
    {
        // Spares the newest_kept highest ids and, from first_day_start on, the highest id of each
        // day but added_day. Days are saved_at / 86400: 172800 and 259199 both fall in day 2, so
        // they share one place. GROUP BY matters when no row qualifies: it yields no row, where a
        // bare max(id) would yield NULL and NOT IN would then delete nothing.
        statement_use prune(prune_);
        prune->bind(1, account_id)
            .bind(2, bounds.newest_kept)
            .bind(3, bounds.first_day_start)
            .bind(4, bounds.added_day);
        prune->execute();
    }
    statement_use insert(insert_);
    insert->bind(1, account_id)
        .bind(2, version.saved_at)
        .bind(3, version.bytes)
        .bind(4, version.bubbles)
        .bind(5, version.diamonds)
        .bind(6, version.rubies)
        .bind(7, replaced.game_state);
    insert->execute();
}

std::vector<save_version> sqlite_save_versions::list(std::int64_t account_id) {
    std::vector<save_version> versions;
    statement_use query(list_);
    query->bind(1, account_id);
    while (query->step()) {
        versions.push_back(read_version(list_, 0));
    }
    return versions;
}

std::optional<found_version> sqlite_save_versions::find(std::int64_t version_id) {
    statement_use query(find_);
    query->bind(1, version_id);
    if (!query->step()) {
        return std::nullopt;
    }
    // VERSION_COLUMNS fills columns 0 to 5, so account_id is 6 and game_state 7; a column added
    // there shifts both.
    return found_version{find_.column_int64(6), read_version(find_, 0), find_.column_text(7)};
}

}  // namespace glimmerfen::service
