/*
 * Ranks players by keeping an ordered index in step with the stored rows. Each operation holds the
 * mutex for its whole run, so a row and its index entry change together; the _locked helpers
 * expect it held and must not take it again. Index entries are keyed by count and account, so the
 * stored count is needed to take one out. load indexes every row, and leave_out or
 * apply_restrictions then removes restricted players.
 */
#include "leaderboard.h"

#include <limits>

namespace glimmerfen::service {

namespace {

// What a player must gain to pass the next player up: one more than the gap.
std::int64_t bubbles_to_pass(std::int64_t next, std::int64_t mine) {
    auto gap = next - mine;  // both are >= 0, so this cannot overflow
    // Passing 10 from 7 takes 4, as 3 only ties. The largest gap is returned as it is, since
    // adding one would overflow.
    return gap == std::numeric_limits<std::int64_t>::max() ? gap : gap + 1;
}

}  // namespace

leaderboard_service::leaderboard_service(storage& store) : store_(store) {}

void leaderboard_service::load() {
    std::lock_guard lock(mutex_);
    store_.for_each_score([this](std::int64_t bubbles, std::int64_t account_id) {
        index_.insert(bubbles, account_id);
    });
}

void leaderboard_service::submit(const leaderboard_entry& entry) {
    std::lock_guard lock(mutex_);
    // Read before the put replaces it: the old count is needed to find the index entry.
    auto previous = store_.get_leaderboard_entry(entry.account_id);
    store_.put_leaderboard_entry(entry);
    left_out_.erase(entry.account_id);
    if (previous) {
        // Also brings back a row that was left out: erasing an absent row does nothing.
        index_.update(previous->bubbles, entry.bubbles, entry.account_id);
    } else {
        index_.insert(entry.bubbles, entry.account_id);
    }
}

void leaderboard_service::leave_out(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    leave_out_locked(account_id);
    left_out_.insert(account_id);
}

void leaderboard_service::apply_restrictions(const std::vector<std::int64_t>& restricted) {
    std::lock_guard lock(mutex_);
    std::unordered_set<std::int64_t> now(restricted.begin(), restricted.end());
    // With 1 and 2 left out and 2 and 3 restricted now, 1 rejoins while 2 and 3 are erased, which
    // changes nothing for 2.
    for (auto account_id : left_out_) {
        if (now.count(account_id) == 0) {
            rejoin_locked(account_id);
        }
    }
    for (auto account_id : now) {
        leave_out_locked(account_id);
    }
    left_out_ = std::move(now);
}

std::optional<position_info> leaderboard_service::position_of(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    auto entry = store_.get_leaderboard_entry(account_id);
    if (!entry) {
        return std::nullopt;
    }
    left_out_.erase(account_id);
    if (!index_.contains(entry->bubbles, account_id)) {
        index_.insert(entry->bubbles, account_id);
    }
    position_info info;
    // Ties share a position: with counts 9, 7 and 7, both sevens get 2.
    info.position = 1 + index_.count_above(entry->bubbles);
    info.total_players = index_.size();
    auto next = index_.next_above(entry->bubbles);
    info.bubbles_to_next = next ? bubbles_to_pass(*next, entry->bubbles) : 0;
    return info;
}

void leaderboard_service::leave_out_locked(std::int64_t account_id) {
    if (auto entry = store_.get_leaderboard_entry(account_id)) {
        index_.erase(entry->bubbles, account_id);
    }
}

void leaderboard_service::rejoin_locked(std::int64_t account_id) {
    auto entry = store_.get_leaderboard_entry(account_id);
    if (entry && !index_.contains(entry->bubbles, account_id)) {
        index_.insert(entry->bubbles, account_id);
    }
}

}  // namespace glimmerfen::service
