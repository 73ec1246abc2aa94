#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "leaderboard/memory_ranking.h"
#include "leaderboard/ranking.h"
#include "storage/storage.h"

namespace glimmerfen::service {

struct position_info {
    std::int64_t position = 0;
    std::int64_t total_players = 0;
    std::int64_t bubbles_to_next = 0;
};

// One row per player, the latest count submitted. The stored rows are the truth; the ranking is
// built from them and kept in step with every submission. Restricted players are not ranked:
// their rows stay stored but are left out of the ranking, at start and whenever the service
// learns of a restriction (set by an operator command in another process).
class leaderboard_service {
  public:
    explicit leaderboard_service(
        storage& store, std::unique_ptr<ranking> ranks = std::make_unique<memory_ranking>());
    ~leaderboard_service();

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
    // For the readiness check; see ranking::ping.
    void ping_ranking() { ranking_->ping(); }

  private:
    class rows_to_rank;

    // Held around each change when the ranking lives in this process; a shared ranking is
    // reached from many threads (and instances) at once.
    std::unique_lock<std::mutex> serialise();
    bool is_left_out(std::int64_t account_id);
    void leave_out_ranked(std::int64_t account_id);
    void rejoin(std::int64_t account_id);

    storage& store_;
    std::unique_ptr<ranking> ranking_;
    std::unique_ptr<rows_to_rank> rows_;
    std::mutex mutex_;
    // Players known to be restricted, whose rows are out of the ranking.
    std::mutex left_out_mutex_;
    std::unordered_set<std::int64_t> left_out_;
};

}  // namespace glimmerfen::service
