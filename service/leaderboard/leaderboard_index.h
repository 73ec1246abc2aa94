#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace glimmerfen::service {

// Every player's bubble count in an order-statistic tree, so that "how many have more" and
// "what is the next count above" cost O(log n) however many players there are.
// Not thread-safe: its owner serialises access.
class leaderboard_index {
  public:
    leaderboard_index();
    ~leaderboard_index();
    leaderboard_index(const leaderboard_index&) = delete;
    leaderboard_index& operator=(const leaderboard_index&) = delete;

    void insert(std::int64_t bubbles, std::int64_t account_id);
    // Moves a player from one count to another (the old count must be the one indexed).
    void update(std::int64_t old_bubbles, std::int64_t new_bubbles, std::int64_t account_id);
    // False when the player was not indexed at that count.
    bool erase(std::int64_t bubbles, std::int64_t account_id);
    bool contains(std::int64_t bubbles, std::int64_t account_id) const;

    std::int64_t size() const;
    std::int64_t count_above(std::int64_t bubbles) const;
    // The smallest count above `bubbles`, if any player has more.
    std::optional<std::int64_t> next_above(std::int64_t bubbles) const;

  private:
    struct tree;
    std::unique_ptr<tree> tree_;
};

}  // namespace glimmerfen::service
