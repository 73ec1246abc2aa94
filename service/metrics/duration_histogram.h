#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace glimmerfen::service {

// Request durations in fixed buckets, so that recording one is two atomic additions.
class duration_histogram {
  public:
    // Upper bounds in seconds: a save on a quiet machine takes about a millisecond, a search at a
    // million players a few seconds.
    static constexpr std::array<double, 12> BOUNDS = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1.0,  2.5,   10.0};

    struct snapshot {
        // Cumulative, as the exposition format has them; the last one is +Inf, so also the count.
        std::array<std::uint64_t, BOUNDS.size() + 1> at_most{};
        double sum_seconds = 0;
    };

    void observe(std::chrono::nanoseconds took);
    snapshot read() const;

  private:
    std::array<std::atomic<std::uint64_t>, BOUNDS.size() + 1> buckets_{};
    std::atomic<std::uint64_t> sum_nanoseconds_{0};
};

}  // namespace glimmerfen::service
