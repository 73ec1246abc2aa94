#include "storage/save_versions.h"

#include "storage/save_balances.h"
#include "storage/stored_record.h"

namespace glimmerfen::service {

// Whole days as the prune's SQL counts them (saved_at / 86400): times here are never before 1970.
prune_bounds prune_bounds_for(const save_version& added, std::int64_t now) {
    prune_bounds bounds;
    bounds.first_day_start = (now / SECONDS_PER_DAY - (KEPT_DAYS - 1)) * SECONDS_PER_DAY;
    bounds.added_day = added.saved_at / SECONDS_PER_DAY;
    return bounds;
}

std::optional<std::string> text_of(const std::optional<stored_save>& save) {
    if (!save) {
        return std::nullopt;
    }
    return save->game_state;
}

record_balances balances_of(const save_balances::json& record) {
    return {save_balances::read(record, "bubbles"), save_balances::read(record, "diamonds"),
            save_balances::read(record, "rubies")};
}

// Reading the balances from the text parses the whole record, which cost as much as the rest
// of a save together; the stored balances spare it.
save_version version_of(const stored_save& replaced) {
    save_version version;
    version.saved_at = replaced.updated_at;
    version.bytes = static_cast<std::int64_t>(replaced.game_state.size());
    auto balances = replaced.balances;
    if (!balances) {
        if (auto record = parse_stored_record(replaced.game_state)) {
            balances = balances_of(*record);
        }
    }
    if (balances) {
        version.bubbles = balances->bubbles;
        version.diamonds = balances->diamonds;
        version.rubies = balances->rubies;
    }
    return version;
}

save_restored restore_outcome(const std::optional<found_version>& found, std::int64_t account_id) {
    if (!found) {
        return save_restored::not_found;
    }
    if (found->account_id != account_id) {
        return save_restored::not_yours;
    }
    if (!parse_stored_record(found->game_state)) {
        return save_restored::damaged;
    }
    return save_restored::restored;
}

}  // namespace glimmerfen::service
