// The sessions a service keeps in memory, on their own: what they answer, and what makes them
// forget, with news scripted by the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounts/session_cache.h"

namespace glimmerfen::testing {
namespace {

using service::live_session;
using service::session_cache;
using service::session_news;

// Each piece of news handed out once, as the real sources do; whether news is heard stays as
// the test last set it, as a lost connection stays lost.
struct scripted_news : service::session_news_source {
    session_news take_news() override {
        auto taken = next;
        next.restrictions_changed = false;
        next.sessions_ended.clear();
        return taken;
    }
    session_news next;
};

service::session_rules rules() {
    service::session_rules chosen;
    chosen.refresh_after_seconds = 100;
    chosen.lifetime_seconds = 1000;
    return chosen;
}

// A token hash is 32 raw bytes; any distinct 32 bytes do here.
std::string token(char name) {
    return std::string(32, name);
}

live_session session_of(std::int64_t account_id, std::int64_t last_used_at = 1000) {
    live_session session;
    session.owner.id = account_id;
    session.owner.email = "player" + std::to_string(account_id) + "@example.com";
    session.owner.password_hash = "$argon2id$secret";
    session.last_used_at = last_used_at;
    return session;
}

class SessionCacheTest : public ::testing::Test {
  protected:
    SessionCacheTest() { cache.follow(news); }

    // As a request does: a miss is read "from the database" and kept with its ticket.
    void remember(char name, std::int64_t account_id, std::int64_t now = 1000) {
        auto lookup = cache.find(token(name), now);
        ASSERT_FALSE(lookup.owner);
        cache.keep(lookup.ticket, token(name), session_of(account_id, now));
    }
    bool answers(char name, std::int64_t now = 1000) {
        return cache.find(token(name), now).owner.has_value();
    }

    scripted_news news;
    session_cache cache{100, rules()};
};

TEST_F(SessionCacheTest, AnswersUntilTheRefreshIsDueAndWithoutTheSecrets) {
    remember('a', 7);
    auto found = cache.find(token('a'), 1099).owner;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 7);
    EXPECT_EQ(found->email, "player7@example.com");
    EXPECT_EQ(found->password_hash, "") << "no request needs the password's hash";
    EXPECT_FALSE(answers('a', 1100)) << "the database refreshes the time of use";
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(SessionCacheTest, AnswersAndKeepsNothingUntilNewsIsFollowedOrWhileItIsNotHeard) {
    session_cache unfollowed(100, rules());
    auto lookup = unfollowed.find(token('a'), 1000);
    unfollowed.keep(lookup.ticket, token('a'), session_of(7));
    EXPECT_EQ(unfollowed.size(), 0u);

    remember('a', 7);
    news.next.listening = false;
    EXPECT_FALSE(answers('a')) << "news may have been missed";
    remember('b', 8);
    EXPECT_EQ(cache.size(), 0u) << "nothing is kept while news is not heard";

    news.next.listening = true;
    EXPECT_FALSE(answers('a')) << "listening again, the cache starts empty";
    remember('a', 7);
    EXPECT_TRUE(answers('a'));
}

TEST_F(SessionCacheTest, NewsForgetsTheAccountsItNamesOrEverything) {
    remember('a', 7);
    remember('b', 7);
    remember('c', 8);
    news.next.sessions_ended = {7};
    EXPECT_FALSE(answers('a'));
    EXPECT_FALSE(answers('b')) << "every session of the account";
    EXPECT_TRUE(answers('c'));

    news.next.restrictions_changed = true;
    EXPECT_FALSE(answers('c')) << "a restriction may concern anybody";
}

// A request reads a session from the database; before it keeps what it read, something ends
// sessions. What it read may be the ended session, so it must not be kept.
TEST_F(SessionCacheTest, AReadOverTakenByAnEndOfSessionsIsNotKept) {
    const std::vector<std::pair<const char*, std::function<void()>>> ends{
        {"a logout here", [&] { cache.forget_session(token('z')); }},
        {"a login's trim here", [&] { cache.forget_account(9); }},
        {"sessions ended elsewhere",
         [&] {
             news.next.sessions_ended = {9};
             answers('y');  // another request takes the news
         }},
        {"a restriction",
         [&] {
             news.next.restrictions_changed = true;
             answers('y');
         }},
        {"news lost and heard again",
         [&] {
             news.next.listening = false;
             answers('y');
             news.next.listening = true;
             answers('y');
         }},
    };
    for (const auto& [what, end_sessions] : ends) {
        auto lookup = cache.find(token('a'), 1000);
        ASSERT_FALSE(lookup.owner) << what;
        end_sessions();
        cache.keep(lookup.ticket, token('a'), session_of(7));
        EXPECT_FALSE(answers('a')) << what;
    }
}

TEST_F(SessionCacheTest, HoldsAtMostItsCapacityForgettingTheLeastRecentlyUsed) {
    session_cache small(2, rules());
    small.follow(news);
    auto keep = [&](char name, std::int64_t account_id) {
        small.keep(small.find(token(name), 1000).ticket, token(name), session_of(account_id));
    };
    keep('a', 1);
    keep('b', 2);
    ASSERT_TRUE(small.find(token('a'), 1000).owner);
    keep('c', 3);
    EXPECT_EQ(small.size(), 2u);
    EXPECT_TRUE(small.find(token('a'), 1000).owner);
    EXPECT_FALSE(small.find(token('b'), 1000).owner) << "the least recently used went";
    EXPECT_TRUE(small.find(token('c'), 1000).owner);

    // What went is forgotten whole: its account's news finds nothing to trip over.
    news.next.sessions_ended = {2};
    EXPECT_TRUE(small.find(token('c'), 1000).owner);
}

}  // namespace
}  // namespace glimmerfen::testing
