#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "storage/postgres/postgres_connection_pool.h"
#include "storage/save_versions.h"

namespace glimmerfen::service {

// The prepared statements of the functions below, prepared on every connection beside the
// storage's own.
std::vector<prepared_statement> save_version_statements();

// The account's save, locked until the transaction ends: a second writer of the account, on
// this instance or another, waits and then reads what this one wrote.
std::optional<stored_save> lock_current_save(pqxx::transaction_base& work, std::int64_t account_id);

// Writes the account's save in place of `replaced` (what lock_current_save answered in the same
// transaction), keeping `replaced` as a version and pruning the account's versions. When there
// was no save and another writer's first save arrived meanwhile, the transaction is run again
// (a serialisation failure), so that this write finds that save and keeps it as a version.
void replace_save(pqxx::transaction_base& work, std::int64_t account_id,
                  const std::optional<stored_save>& replaced, const new_save& save,
                  std::int64_t now);

std::vector<save_version> list_versions(pqxx::transaction_base& work, std::int64_t account_id);
std::optional<found_version> find_version(pqxx::transaction_base& work, std::int64_t version_id);

}  // namespace glimmerfen::service
