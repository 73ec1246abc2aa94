#pragma once

#include <unordered_map>

#include "leaderboard/leaderboard_index.h"
#include "leaderboard/ranking.h"

namespace glimmerfen::service {

// The default: the counts in this process's memory, loaded from the database at start. Only one
// instance may serve a database with it, since no other instance sees its changes.
class memory_ranking : public ranking {
  public:
    bool in_process() const override { return true; }
    void load(ranked_rows& rows) override;
    void place(std::int64_t account_id, std::int64_t bubbles,
               std::optional<std::int64_t> previous) override;
    void remove(std::int64_t account_id, std::int64_t bubbles) override;
    standing standing_of(std::int64_t account_id, std::int64_t bubbles) override;
    // Every change to a row passes through this process and reaches the ranking under the same
    // lock, so a ranked player's count is the stored one.
    std::optional<std::int64_t> ranked_count(std::int64_t account_id) override;
    // Always ready: it lives in this process.
    void ping() override {}

  private:
    leaderboard_index index_;
    // Each ranked player's count, so that a position reads no row (about 40 bytes a player).
    std::unordered_map<std::int64_t, std::int64_t> counts_;
};

}  // namespace glimmerfen::service
