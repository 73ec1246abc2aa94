#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/storage.h"

namespace glimmerfen::service {

// The columns that make an account, in the order read_account reads them; both databases select
// them from `accounts a`, so a query may add columns after them.
inline constexpr const char* ACCOUNT_COLUMNS =
    "a.id, a.email, a.username, a.password_hash, a.verified, a.code_hash, a.code_expires_at, "
    "a.code_attempts, a.restriction, a.restriction_message, a.code_sent_at";
inline constexpr int ACCOUNT_COLUMN_COUNT = 11;

// "SELECT <the account columns> <tail>".
inline std::string account_query(const char* tail) {
    return std::string("SELECT ") + ACCOUNT_COLUMNS + " " + tail;
}

// An account from a row of either database. Row gives int64(i), text(i) and optional_text(i),
// each a thin view of the database's own row.
template <class Row>
account read_account(const Row& row) {
    account result;
    result.id = row.int64(0);
    result.email = row.text(1);
    result.username = row.text(2);
    result.password_hash = row.text(3);
    result.verified = row.int64(4) != 0;
    result.code_hash = row.optional_text(5);
    result.code_expires_at = row.int64(6);
    result.code_attempts = static_cast<int>(row.int64(7));
    if (auto status = row.optional_text(8)) {
        result.restricted = restriction{*status, row.optional_text(9)};
    }
    result.code_sent_at = row.int64(10);
    return result;
}

}  // namespace glimmerfen::service
