/*
 * Slows repeated failed logins with two tables, one by account and one by address, under a single
 * mutex. begin_attempt asks both for a wait and charges both only if neither demands one;
 * succeeded then takes the charge back. Each table pairs a map with a list ordered by last
 * failure, and the two must hold the same keys.
 */
#include "accounts/login_limiter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/socket_io.h"

namespace glimmerfen::service {

namespace {

// With 5 failures allowed, a first delay of 2 and a ceiling of 900, the fifth failure gives 2
// seconds, the seventh 8, and the fourteenth reaches 1024, which is cut to 900. The loop ends at
// the ceiling, so a long run of failures does not keep doubling.
std::int64_t delay_after(int failures, int allowed, const login_limits& limits) {
    auto delay = limits.first_delay_seconds;
    for (int extra = failures - allowed; extra > 0 && delay < limits.longest_delay_seconds;
         --extra) {
        delay *= 2;
    }
    return std::min(delay, limits.longest_delay_seconds);
}

}  // namespace

// The tables keep a reference to the limits, so they are given the member and not the parameter,
// which is gone after construction.
login_limiter::login_limiter(login_limits limits)
    : limits_(limits),
      accounts_(limits.failures_per_account, limits_),
      addresses_(limits.failures_per_address, limits_) {}

std::int64_t login_limiter::begin_attempt(const std::string& account_key,
                                          const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto wait =
        std::max(accounts_.wait_seconds(account_key, now), addresses_.wait_seconds(address, now));
    if (wait > 0) {
        return wait;
    }
    accounts_.charge(account_key, now);
    addresses_.charge(address, now);
    return 0;
}

void login_limiter::succeeded(const std::string& account_key, const std::string& address) {
    std::lock_guard lock(mutex_);
    accounts_.forget(account_key);
    // Only this try's charge is returned, so one good login does not clear the other failures from
    // the same address.
    addresses_.forgive_one(address);
}

std::size_t login_limiter::tracked() {
    std::lock_guard lock(mutex_);
    return accounts_.size() + addresses_.size();
}

std::int64_t login_limiter::failure_table::wait_seconds(const std::string& key, std::int64_t now) {
    if (allowed_ <= 0) {
        return 0;
    }
    drop_stale(now);
    auto found = entries_.find(key);
    if (found == entries_.end() || found->second.failures < allowed_) {
        return 0;
    }
    auto until =
        found->second.last_failure + delay_after(found->second.failures, allowed_, limits_);
    return std::max<std::int64_t>(0, until - now);
}

void login_limiter::failure_table::charge(const std::string& key, std::int64_t now) {
    if (allowed_ <= 0) {
        return;
    }
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        // Only a new key can push out an old one. The map entry goes first, because its key is
        // read from the list node.
        if (entries_.size() >= limits_.max_tracked && !by_age_.empty()) {
            entries_.erase(by_age_.front());
            by_age_.pop_front();
        }
        by_age_.push_back(key);
        found = entries_.emplace(key, entry{0, now, std::prev(by_age_.end())}).first;
    } else {
        // Moving the node keeps the list in order of last failure and leaves the stored iterator
        // valid.
        by_age_.splice(by_age_.end(), by_age_, found->second.age);
    }
    found->second.failures += 1;
    found->second.last_failure = now;
}

void login_limiter::failure_table::forgive_one(const std::string& key) {
    auto found = entries_.find(key);
    if (found != entries_.end() && --found->second.failures <= 0) {
        forget(key);
    }
}

void login_limiter::failure_table::forget(const std::string& key) {
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        by_age_.erase(found->second.age);
        entries_.erase(found);
    }
}

void login_limiter::failure_table::drop_stale(std::int64_t now) {
    while (!by_age_.empty()) {
        auto oldest = entries_.find(by_age_.front());
        // The oldest failure comes first, so the first entry still recent ends the sweep.
        if (now - oldest->second.last_failure < limits_.forget_after_seconds) {
            return;
        }
        entries_.erase(oldest);
        by_age_.pop_front();
    }
}

std::string address_key(const std::string& remote_addr) {
    std::array<unsigned char, 16> bytes{};
    // Text that does not parse as IPv6, plain IPv4 included, is its own key.
    if (inet_pton(AF_INET6, remote_addr.c_str(), bytes.data()) != 1) {
        return remote_addr;
    }
    static constexpr std::array<unsigned char, 12> V4_MAPPED = {0, 0, 0, 0, 0,    0,
                                                                0, 0, 0, 0, 0xff, 0xff};
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (std::memcmp(bytes.data(), V4_MAPPED.data(), V4_MAPPED.size()) == 0) {
        inet_ntop(AF_INET, bytes.data() + V4_MAPPED.size(), text.data(), text.size());
        return text.data();
    }
    // Clearing the low 8 bytes gives all hosts of one /64 the same key.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    inet_ntop(AF_INET6, bytes.data(), text.data(), text.size());
    return std::string(text.data()) + "/64";
}

}  // namespace glimmerfen::service
