#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerfen::service {

// Where a player stands: ties share a place, so the position is one more than `above`.
struct standing {
    std::int64_t above = 0;
    std::int64_t total = 0;
    // The smallest count above the player's, if anybody has more.
    std::optional<std::int64_t> next_above;
};

using score_visitor = std::function<void(std::int64_t bubbles, std::int64_t account_id)>;

// The stored rows that are to be ranked (restricted players left out); the database is the
// truth, and a ranking that may lose its contents rebuilds itself from here.
class ranked_rows {
  public:
    virtual ~ranked_rows() = default;
    virtual void for_each(const score_visitor& visit) = 0;
    // The player's stored count, or nothing when there is no row or the player is left out.
    virtual std::optional<std::int64_t> bubbles_of(std::int64_t account_id) = 0;
};

// The ordered counts that positions are answered from.
class ranking {
  public:
    virtual ~ranking() = default;

    // A ranking inside this process follows the stored rows only while each change to a row and
    // to the ranking happens under one lock that the caller holds; a shared one takes concurrent
    // calls from every thread and every instance.
    virtual bool in_process() const = 0;
    // At start. The rows stay the source for any later rebuild.
    virtual void load(ranked_rows& rows) = 0;
    // Ranks the player at `bubbles`; `previous` is the count the player was ranked at, if any.
    virtual void place(std::int64_t account_id, std::int64_t bubbles,
                       std::optional<std::int64_t> previous) = 0;
    virtual void remove(std::int64_t account_id, std::int64_t bubbles) = 0;
    // Ranks the player at `bubbles` first when the ranking lacks that count for the player.
    virtual standing standing_of(std::int64_t account_id, std::int64_t bubbles) = 0;
    // The count the player is ranked at, when the ranking is sure it is the stored one, so that
    // the row need not be read; nothing when it must be.
    virtual std::optional<std::int64_t> ranked_count(std::int64_t account_id) = 0;
    // For the readiness check: returns once a shared ranking's server answered, within about a
    // second; throws with the reason when it does not.
    virtual void ping() = 0;
};

}  // namespace glimmerfen::service
