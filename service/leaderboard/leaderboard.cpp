/*
 * Keeps a ranking in step with the stored rows, whether it lives in this process or is shared. A
 * submission goes to the store first, then to the ranking, and left_out_ is updated before the
 * ranking is called, so that a rebuild through rows_ sees the current restrictions. The lock from
 * serialise comes first and is real only for an in-process ranking; left_out_mutex_ is held
 * briefly around left_out_. It must be free when the ranking is called, because rows_to_rank locks
 * it again.
 */
#include "leaderboard/leaderboard.h"

#include <limits>
#include <utility>

namespace glimmerfen::service {

namespace {

// What a player must gain to pass the next player up: one more than the gap.
std::int64_t bubbles_to_pass(std::int64_t next, std::int64_t mine) {
    auto gap = next - mine;  // both are >= 0, so this cannot overflow
    return gap == std::numeric_limits<std::int64_t>::max() ? gap : gap + 1;
}

}  // namespace

// Shows the ranking the rows of players who are not left out, reading the owner's store and set at
// each call.
class leaderboard_service::rows_to_rank : public ranked_rows {
  public:
    explicit rows_to_rank(leaderboard_service& owner) : owner_(owner) {}

    void for_each(const score_visitor& visit) override {
        std::unordered_set<std::int64_t> left_out;
        {
            std::lock_guard lock(owner_.left_out_mutex_);
            // Copied so that the mutex is not held while the store is walked and the visitor runs.
            left_out = owner_.left_out_;
        }
        owner_.store_.for_each_score([&](std::int64_t bubbles, std::int64_t account_id) {
            if (left_out.count(account_id) == 0) {
                visit(bubbles, account_id);
            }
        });
    }

    std::optional<std::int64_t> bubbles_of(std::int64_t account_id) override {
        if (owner_.is_left_out(account_id)) {
            return std::nullopt;
        }
        auto entry = owner_.store_.get_leaderboard_entry(account_id);
        return entry ? std::optional(entry->bubbles) : std::nullopt;
    }

  private:
    leaderboard_service& owner_;
};

leaderboard_service::leaderboard_service(storage& store, std::unique_ptr<ranking> ranks)
    : store_(store), ranking_(std::move(ranks)), rows_(std::make_unique<rows_to_rank>(*this)) {}

// Defined here, where rows_to_rank is complete, as unique_ptr needs to delete it.
leaderboard_service::~leaderboard_service() = default;

// For a shared ranking the returned lock holds no mutex. The caller must keep the result in a
// variable, or the mutex is released at once.
std::unique_lock<std::mutex> leaderboard_service::serialise() {
    return ranking_->in_process() ? std::unique_lock(mutex_) : std::unique_lock<std::mutex>();
}

bool leaderboard_service::is_left_out(std::int64_t account_id) {
    std::lock_guard lock(left_out_mutex_);
    return left_out_.count(account_id) > 0;
}

void leaderboard_service::load() {
    auto lock = serialise();
    ranking_->load(*rows_);
}

void leaderboard_service::submit(const leaderboard_entry& entry) {
    auto lock = serialise();
    auto previous = store_.get_leaderboard_entry(entry.account_id);
    store_.put_leaderboard_entry(entry);
    {
        std::lock_guard left_out_lock(left_out_mutex_);
        left_out_.erase(entry.account_id);
    }
    ranking_->place(entry.account_id, entry.bubbles,
                    previous ? std::optional(previous->bubbles) : std::nullopt);
}

void leaderboard_service::leave_out(std::int64_t account_id) {
    auto lock = serialise();
    {
        std::lock_guard left_out_lock(left_out_mutex_);
        left_out_.insert(account_id);
    }
    leave_out_ranked(account_id);
}

void leaderboard_service::apply_restrictions(const std::vector<std::int64_t>& restricted) {
    auto lock = serialise();
    std::unordered_set<std::int64_t> now(restricted.begin(), restricted.end());
    std::unordered_set<std::int64_t> before;
    {
        std::lock_guard left_out_lock(left_out_mutex_);
        // Swapped in before the ranking is called; now is copied because both loops still need it.
        // If 1 and 2 were left out and 2 and 3 are restricted, 1 rejoins and 2 and 3 are removed.
        before = std::exchange(left_out_, now);
    }
    for (auto account_id : before) {
        if (now.count(account_id) == 0) {
            rejoin(account_id);
        }
    }
    for (auto account_id : now) {
        leave_out_ranked(account_id);
    }
}

std::optional<position_info> leaderboard_service::position_of(std::int64_t account_id) {
    auto lock = serialise();
    // A count the ranking vouches for saves reading the row; otherwise the stored one is used.
    auto bubbles = ranking_->ranked_count(account_id);
    if (!bubbles) {
        auto entry = store_.get_leaderboard_entry(account_id);
        if (!entry) {
            return std::nullopt;
        }
        bubbles = entry->bubbles;
    }
    {
        std::lock_guard left_out_lock(left_out_mutex_);
        left_out_.erase(account_id);
    }
    auto place = ranking_->standing_of(account_id, *bubbles);
    position_info info;
    info.position = 1 + place.above;
    info.total_players = place.total;
    info.bubbles_to_next = place.next_above ? bubbles_to_pass(*place.next_above, *bubbles) : 0;
    return info;
}

void leaderboard_service::leave_out_ranked(std::int64_t account_id) {
    if (auto entry = store_.get_leaderboard_entry(account_id)) {
        ranking_->remove(account_id, entry->bubbles);
    }
}

void leaderboard_service::rejoin(std::int64_t account_id) {
    if (auto entry = store_.get_leaderboard_entry(account_id)) {
        // Called for its side effect of ranking a player who is missing; the standing is dropped.
        ranking_->standing_of(account_id, entry->bubbles);
    }
}

}  // namespace glimmerfen::service
