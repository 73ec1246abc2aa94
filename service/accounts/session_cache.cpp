#include "accounts/session_cache.h"

#include <algorithm>
#include <cstring>

namespace glimmerfen::service {

session_cache::session_cache(std::size_t capacity, const session_rules& rules)
    : capacity_(capacity),
      fresh_seconds_(std::min(rules.refresh_after_seconds, rules.lifetime_seconds)) {}

std::size_t session_cache::key_hash::operator()(const token_key& key) const {
    // The key is a SHA-256: any eight of its bytes are as good as a hash.
    std::size_t hash = 0;
    std::memcpy(&hash, key.data(), sizeof hash);
    return hash;
}

std::optional<session_cache::token_key> session_cache::key_of(const std::string& token_hash) {
    token_key key;
    if (token_hash.size() != key.size()) {
        return std::nullopt;
    }
    std::memcpy(key.data(), token_hash.data(), key.size());
    return key;
}

void session_cache::follow(session_news_source& news) {
    std::lock_guard lock(mutex_);
    news_ = &news;
    listening_ = false;
    forget_everything();
}

void session_cache::take_news() {
    if (!news_) {
        return;
    }
    auto news = news_->take_news();
    if (!news.listening) {
        listening_ = false;
        forget_everything();
        return;
    }
    if (!listening_ || news.restrictions_changed) {
        // Whatever was missed or changed, an empty cache holds none of it.
        listening_ = true;
        forget_everything();
        return;
    }
    for (auto account_id : news.sessions_ended) {
        forget_account_entries(account_id);
    }
}

session_lookup session_cache::find(const std::string& token_hash, std::int64_t now) {
    // Outside the lock: on a database server this is a round trip, which concurrent requests
    // share rather than take in turn.
    if (news_) {
        news_->catch_up();
    }
    std::lock_guard lock(mutex_);
    take_news();
    if (!listening_) {
        return {};
    }
    session_lookup lookup{std::nullopt, generation_};
    auto key = key_of(token_hash);
    auto found = key ? by_token_.find(*key) : by_token_.end();
    if (found == by_token_.end()) {
        return lookup;
    }
    if (now >= found->second->fresh_until) {
        // The database refreshes its time of use, or finds it expired.
        erase(found->second);
        return lookup;
    }
    order_.splice(order_.begin(), order_, found->second);
    lookup.owner = found->second->owner;
    return lookup;
}

void session_cache::keep(std::uint64_t ticket, const std::string& token_hash,
                         const live_session& session) {
    auto key = key_of(token_hash);
    std::lock_guard lock(mutex_);
    if (!listening_ || ticket != generation_ || !key || capacity_ == 0 ||
        by_token_.count(*key) > 0) {
        return;
    }
    if (order_.size() >= capacity_) {
        erase(std::prev(order_.end()));
    }
    entry kept{*key, session.owner, session.last_used_at + fresh_seconds_};
    // A session's requests never need the secrets; swapped out, their memory goes too.
    std::string().swap(kept.owner.password_hash);
    kept.owner.code_hash.reset();
    order_.push_front(std::move(kept));
    by_token_.emplace(*key, order_.begin());
    by_account_.emplace(session.owner.id, order_.begin());
}

void session_cache::forget_session(const std::string& token_hash) {
    auto key = key_of(token_hash);
    std::lock_guard lock(mutex_);
    // Moved even when the token is not here: a read of it may be under way.
    ++generation_;
    if (auto found = key ? by_token_.find(*key) : by_token_.end(); found != by_token_.end()) {
        erase(found->second);
    }
}

void session_cache::forget_account(std::int64_t account_id) {
    std::lock_guard lock(mutex_);
    forget_account_entries(account_id);
}

std::size_t session_cache::size() {
    std::lock_guard lock(mutex_);
    return order_.size();
}

void session_cache::forget_everything() {
    ++generation_;
    order_.clear();
    by_token_.clear();
    by_account_.clear();
}

void session_cache::forget_account_entries(std::int64_t account_id) {
    ++generation_;
    auto [first, last] = by_account_.equal_range(account_id);
    for (auto at = first; at != last;) {
        by_token_.erase(at->second->token);
        order_.erase(at->second);
        at = by_account_.erase(at);
    }
}

void session_cache::erase(position at) {
    auto [first, last] = by_account_.equal_range(at->owner.id);
    for (auto here = first; here != last; ++here) {
        if (here->second == at) {
            by_account_.erase(here);
            break;
        }
    }
    by_token_.erase(at->token);
    order_.erase(at);
}

}  // namespace glimmerfen::service
