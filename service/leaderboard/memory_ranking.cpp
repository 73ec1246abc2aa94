/*
 * Ranks players with two structures changed together: the ordered index, which tells how many are
 * above, and a map from account to count. Neither is locked here; the caller serialises calls.
 */
#include "leaderboard/memory_ranking.h"

namespace glimmerfen::service {

void memory_ranking::load(ranked_rows& rows) {
    rows.for_each([this](std::int64_t bubbles, std::int64_t account_id) {
        index_.insert(bubbles, account_id);
        counts_[account_id] = bubbles;
    });
}

void memory_ranking::place(std::int64_t account_id, std::int64_t bubbles,
                           std::optional<std::int64_t> previous) {
    if (previous) {
        // Also brings back a row that was left out: erasing an absent row does nothing.
        index_.update(*previous, bubbles, account_id);
    } else {
        index_.insert(bubbles, account_id);
    }
    counts_[account_id] = bubbles;
}

// The count must be the ranked one: with another, the index entry would stay while the map forgets
// the player.
void memory_ranking::remove(std::int64_t account_id, std::int64_t bubbles) {
    index_.erase(bubbles, account_id);
    counts_.erase(account_id);
}

standing memory_ranking::standing_of(std::int64_t account_id, std::int64_t bubbles) {
    // Done before the counts are taken, so that the total includes this player.
    if (!index_.contains(bubbles, account_id)) {
        index_.insert(bubbles, account_id);
        counts_[account_id] = bubbles;
    }
    return {index_.count_above(bubbles), index_.size(), index_.next_above(bubbles)};
}

std::optional<std::int64_t> memory_ranking::ranked_count(std::int64_t account_id) {
    auto found = counts_.find(account_id);
    return found == counts_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace glimmerfen::service
