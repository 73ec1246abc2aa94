#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace glimmerfen::service {

// Once `failures_before_delay` logins have failed, each further failure makes the next try wait:
// `first_delay_seconds`, then twice as long each time, never more than `longest_delay_seconds`.
// A quiet `forget_after_seconds` wipes the slate. 0 failures switches a kind of limit off.
struct login_limits {
    int failures_per_account = 5;
    int failures_per_address = 20;
    std::int64_t first_delay_seconds = 2;
    std::int64_t longest_delay_seconds = 15 * 60;
    std::int64_t forget_after_seconds = 24 * 3600;
    // Per kind; beyond it the entry whose last failure is oldest is dropped.
    std::size_t max_tracked = 50'000;
};

// Failed logins per account (the address typed) and per network address, in memory.
//
// Memory rather than the database: failed logins are a stream an attacker controls, and writing
// each one durably would turn password guessing into a disk load; a restart only grants one more
// round of free tries. The tables are bounded, so spraying many names cannot exhaust memory.
//
// A try is charged when it starts, so that many tries sent at once cannot all slip past the
// check while the password hashes run; a success takes the charge back.
class login_limiter {
  public:
    explicit login_limiter(login_limits limits);

    // 0 and the try is charged, or the seconds to wait (nothing charged).
    std::int64_t begin_attempt(const std::string& account_key, const std::string& address,
                               std::int64_t now);
    void succeeded(const std::string& account_key, const std::string& address);
    // How many accounts and addresses are being remembered.
    std::size_t tracked();

  private:
    struct entry {
        int failures = 0;
        std::int64_t last_failure = 0;
        std::list<std::string>::iterator age;
    };

    // Entries ordered by their last failure, oldest first, for cheap forgetting and eviction.
    class failure_table {
      public:
        failure_table(int allowed, const login_limits& limits)
            : allowed_(allowed), limits_(limits) {}
        std::int64_t wait_seconds(const std::string& key, std::int64_t now);
        void charge(const std::string& key, std::int64_t now);
        void forgive_one(const std::string& key);
        void forget(const std::string& key);
        std::size_t size() const { return entries_.size(); }

      private:
        void drop_stale(std::int64_t now);

        int allowed_;
        const login_limits& limits_;
        std::unordered_map<std::string, entry> entries_;
        std::list<std::string> by_age_;
    };

    login_limits limits_;
    std::mutex mutex_;
    failure_table accounts_;
    failure_table addresses_;
};

// The key a network address is limited under: IPv6 hosts commonly hold a whole /64, so that is
// one key; IPv4 (also written as IPv4-mapped IPv6) is the address itself.
std::string address_key(const std::string& remote_addr);

}  // namespace glimmerfen::service
