#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "storage/session_news.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// What the cache knows of a token: the account, if it remembers a session that needs no refresh
// now, and otherwise a ticket for keeping what the database answers.
struct session_lookup {
    std::optional<account> owner;
    std::uint64_t ticket = 0;
};

// Live sessions remembered in memory, so that a request's session costs no database read, kept
// so that every answer is the one the database would give:
// - an entry answers only until its time of use is due for a refresh (which is before it
//   expires), so expiry and the refresh stay with the database;
// - a logout and a login's trim forget the account's entries here, and the news from other
//   processes (session_news) forgets what they changed, before every answer;
// - while the news is not heard, nothing is answered or kept;
// - each forgetting moves a generation, and a database read is kept only if no forgetting
//   happened since it began, so a read that raced with a logout is never kept.
// At most `capacity` entries; the least recently used goes first.
class session_cache {
  public:
    session_cache(std::size_t capacity, const session_rules& rules);

    // Until news is followed the cache answers and keeps nothing. Before the first find.
    void follow(session_news_source& news);

    session_lookup find(const std::string& token_hash, std::int64_t now);
    void keep(std::uint64_t ticket, const std::string& token_hash, const live_session& session);

    // After the database ended the session, or the account's sessions beyond its limit.
    void forget_session(const std::string& token_hash);
    void forget_account(std::int64_t account_id);
    std::size_t size();

  private:
    using token_key = std::array<unsigned char, 32>;
    struct key_hash {
        std::size_t operator()(const token_key& key) const;
    };
    struct entry {
        token_key token;
        account owner;
        std::int64_t fresh_until = 0;
    };
    using position = std::list<entry>::iterator;

    static std::optional<token_key> key_of(const std::string& token_hash);
    void take_news();
    void forget_everything();
    void forget_account_entries(std::int64_t account_id);
    void erase(position at);

    const std::size_t capacity_;
    const std::int64_t fresh_seconds_;
    std::mutex mutex_;
    session_news_source* news_ = nullptr;
    bool listening_ = false;
    // 0 is never current: a ticket of 0 is never kept.
    std::uint64_t generation_ = 1;
    // Most recently used first.
    std::list<entry> order_;
    std::unordered_map<token_key, position, key_hash> by_token_;
    std::unordered_multimap<std::int64_t, position> by_account_;
};

}  // namespace glimmerfen::service
