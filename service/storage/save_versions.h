#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/save_balances.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// Which earlier saves an account keeps: its newest KEPT_NEWEST versions, and the newest version
// of each UTC day for KEPT_DAYS days (the day of the write and the days before it), so at most
// KEPT_NEWEST + KEPT_DAYS - 1 (today's newest is also the newest of all). Every write that adds
// a version prunes in its own transaction, reading only that account's rows.
inline constexpr int KEPT_NEWEST = 20;
inline constexpr int KEPT_DAYS = 30;
inline constexpr std::int64_t SECONDS_PER_DAY = 24 * 3600;

// What the prune binds. It runs just before the version is added, as if that version were there
// already: the added one will be the newest of all and of its day, so of the rows before it the
// newest KEPT_NEWEST - 1 stay, and the newest of each kept day other than the added one's. On
// PostgreSQL this lets the prune, the addition and the new save go as one statement.
struct prune_bounds {
    std::int64_t newest_kept = KEPT_NEWEST - 1;
    // The first second of the oldest day whose newest version is kept.
    std::int64_t first_day_start = 0;
    // The day (seconds / SECONDS_PER_DAY) of the version being added.
    std::int64_t added_day = 0;
};

prune_bounds prune_bounds_for(const save_version& added, std::int64_t now);

// A save as stored, with the time it was written: what becomes a version when it is replaced.
// Its balances were stored with it unless its writer did not know them (then, and for saves
// stored before balances were, they are read from the text).
struct stored_save {
    std::string game_state;
    std::int64_t updated_at = 0;
    std::optional<record_balances> balances;
};

record_balances balances_of(const save_balances::json& record);

std::optional<std::string> text_of(const std::optional<stored_save>& save);

// What a version records of `replaced` besides its text. A record that damage left unreadable
// is still kept, with the balances stored with it, else 0: it is what the player had.
save_version version_of(const stored_save& replaced);

// A version as a restore finds it, whoever's it is.
struct found_version {
    std::int64_t account_id = 0;
    save_version version;
    std::string game_state;
};

// Whether `account_id` may have `found` back as its save, decided the same way on every database.
save_restored restore_outcome(const std::optional<found_version>& found, std::int64_t account_id);

}  // namespace glimmerfen::service
