/*
 * Keeps (count, account) pairs in a balanced tree ordered by count, then account. Queries about
 * higher counts start from the smallest key a larger count could have, so players tied at the
 * given count are not included. The largest possible count is answered up front, as adding one to
 * it would overflow.
 */
#include "leaderboard/leaderboard_index.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <limits>
#include <utility>

namespace glimmerfen::service {

namespace {

// Players with equal counts stay distinct through their account id.
using score_key = std::pair<std::int64_t, std::int64_t>;

constexpr std::int64_t LOWEST_ID = std::numeric_limits<std::int64_t>::min();

}  // namespace

// null_type makes this a set of keys without values; the node update policy is what provides
// order_of_key.
struct leaderboard_index::tree
    : __gnu_pbds::tree<score_key, __gnu_pbds::null_type, std::less<score_key>,
                       __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update> {};

leaderboard_index::leaderboard_index() : tree_(std::make_unique<tree>()) {}

leaderboard_index::~leaderboard_index() = default;

void leaderboard_index::insert(std::int64_t bubbles, std::int64_t account_id) {
    tree_->insert({bubbles, account_id});
}

void leaderboard_index::update(std::int64_t old_bubbles, std::int64_t new_bubbles,
                               std::int64_t account_id) {
    // A wrong old count would leave the stale key behind, and the player would be counted twice.
    tree_->erase({old_bubbles, account_id});
    tree_->insert({new_bubbles, account_id});
}

bool leaderboard_index::erase(std::int64_t bubbles, std::int64_t account_id) {
    return tree_->erase({bubbles, account_id});
}

bool leaderboard_index::contains(std::int64_t bubbles, std::int64_t account_id) const {
    return tree_->find({bubbles, account_id}) != tree_->end();
}

std::int64_t leaderboard_index::size() const {
    return static_cast<std::int64_t>(tree_->size());
}

std::int64_t leaderboard_index::count_above(std::int64_t bubbles) const {
    if (bubbles == std::numeric_limits<std::int64_t>::max()) {
        return 0;
    }
    // order_of_key counts the keys below the given one. With counts 5, 7, 7 and 9, asking about 7
    // finds three keys below (8, LOWEST_ID), so 4 - 3 = 1 player is above.
    auto not_above = tree_->order_of_key({bubbles + 1, LOWEST_ID});
    return static_cast<std::int64_t>(tree_->size() - not_above);
}

std::optional<std::int64_t> leaderboard_index::next_above(std::int64_t bubbles) const {
    if (bubbles == std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    auto next = tree_->lower_bound({bubbles + 1, LOWEST_ID});
    if (next == tree_->end()) {
        return std::nullopt;
    }
    return next->first;
}

}  // namespace glimmerfen::service
