#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "leaderboard_index.h"
#include "storage.h"

namespace glimmerfen::service {

struct position_info {
    std::int64_t position = 0;
    std::int64_t total_players = 0;
    std::int64_t bubbles_to_next = 0;
};

// One row per player, the latest count submitted. The stored rows are the truth; the index is
// rebuilt from them at start and kept in step with every submission. Restricted players are not
// ranked: their rows stay stored but are left out of the index, at start and whenever the
// service learns of a restriction (set by an operator command in another process).
class leaderboard_service {
  public:
    explicit leaderboard_service(storage& store);

    void load();
    // For players who are not restricted; a row left out before joins the ranking again.
    void submit(const leaderboard_entry& entry);
    // Takes a restricted player's row out of the ranking; the row itself is kept.
    void leave_out(std::int64_t account_id);
    // Brings the ranking in line with the accounts restricted now: their rows leave it, and the
    // rows of players whose restriction was lifted return.
    void apply_restrictions(const std::vector<std::int64_t>& restricted);
    // For players who are not restricted; a row left out before joins the ranking again.
    std::optional<position_info> position_of(std::int64_t account_id);

  private:
    void leave_out_locked(std::int64_t account_id);
    void rejoin_locked(std::int64_t account_id);

    storage& store_;
    std::mutex mutex_;
    leaderboard_index index_;
    // Players known to be restricted, whose rows are out of the index.
    std::unordered_set<std::int64_t> left_out_;
};

}  // namespace glimmerfen::service
