#pragma once

#include <cstdint>
#include <vector>

namespace glimmerfen::service {

// What other processes changed that a copy of sessions in memory must follow: sessions ended by
// another instance (a logout, or the oldest trimmed at a login) and restrictions an operator set
// or lifted. Each piece of news is handed out once.
struct session_news {
    // False when news may have been missed (the connection that hears it was lost): nothing
    // remembered before can be trusted, and nothing read now may be kept until this is true again.
    bool listening = true;
    // Any account's restriction may have changed.
    bool restrictions_changed = false;
    // Accounts that lost one or more sessions.
    std::vector<std::int64_t> sessions_ended;
};

class session_news_source {
  public:
    virtual ~session_news_source() = default;
    // Returns once everything announced before the call has been heard, so that a change
    // another process finished before this request began is in the next take_news. Called
    // before every answer from memory, by many requests at once; they may share the work.
    virtual void catch_up() {}
    // Everything heard since the last call, without waiting.
    virtual session_news take_news() = 0;
};

}  // namespace glimmerfen::service
