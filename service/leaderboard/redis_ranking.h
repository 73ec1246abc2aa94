#pragma once

#include <chrono>
#include <string>

#include "leaderboard/ranking.h"
#include "leaderboard/redis_pool.h"

namespace glimmerfen::service {

struct redis_ranking_keys {
    std::string set = "glimmerfen:leaderboard";
    std::string lock = "glimmerfen:leaderboard:rebuilding";
    std::string dirty = "glimmerfen:leaderboard:dirty";
};

// The counts in a Redis sorted set shared by every instance: member the account id, score the
// count. Redis keeps scores as doubles, exact for counts up to 2^53; beyond that neighbouring
// counts may compare equal. Written through on every submission; when the set is missing (a
// Redis that restarted empty, a deleted key) it is rebuilt from the database, by one instance at
// a time: under a lock key, into a key of its own, then renamed into place, so nobody reads a
// half-built set. Submissions arriving meanwhile are noted and applied after the rename.
class redis_ranking : public ranking {
  public:
    explicit redis_ranking(redis_settings settings, redis_ranking_keys names = {});

    bool in_process() const override { return false; }
    void load(ranked_rows& rows) override;
    void place(std::int64_t account_id, std::int64_t bubbles,
               std::optional<std::int64_t> previous) override;
    void remove(std::int64_t account_id, std::int64_t bubbles) override;
    standing standing_of(std::int64_t account_id, std::int64_t bubbles) override;
    // Never: another instance may have stored a newer count, which reaches the set only after
    // the database, and the set keeps counts as doubles.
    std::optional<std::int64_t> ranked_count(std::int64_t) override { return std::nullopt; }
    // PING on a connection of its own with a short timeout, so that a pooled connection with
    // the usual timeout never makes the check wait.
    void ping() override;

    // How long a request waits for another instance's rebuild before it fails.
    void set_rebuild_wait(std::chrono::milliseconds wait) { rebuild_wait_ = wait; }

  private:
    enum class rebuild_outcome { built, built_elsewhere, nothing_to_rank };

    // Fills the set from the rows unless another instance is doing so; then waits for it.
    rebuild_outcome rebuild(bool wait_for_others);
    void build(redis_connection& connection, const std::string& token);
    void apply_dirty(redis_connection& connection);
    bool wait_for_rebuild(redis_connection& connection);

    redis_pool pool_;
    redis_ranking_keys keys_;
    ranked_rows* rows_ = nullptr;
    std::chrono::milliseconds rebuild_wait_{4000};
};

}  // namespace glimmerfen::service
