#pragma once

#include <atomic>
#include <cstdint>

namespace glimmerfen::service {

// Relaxed atomics: a scrape may see one counter a request ahead of another, which monitoring
// tolerates, and the request threads never wait for each other to count.
class counter {
  public:
    void add(std::uint64_t amount = 1) { value_.fetch_add(amount, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value_{0};
};

class gauge {
  public:
    void add(std::int64_t amount) { value_.fetch_add(amount, std::memory_order_relaxed); }
    std::int64_t value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

// What the HTTP layer counts for the players' server.
struct connection_counters {
    gauge open;
    // Closed at once because their client address held its share of connections already.
    counter refused;
};

}  // namespace glimmerfen::service
