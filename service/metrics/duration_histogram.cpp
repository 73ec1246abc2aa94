/*
 * Counts durations in separate buckets and adds them up only when read, so recording one costs two
 * relaxed additions.
 */
#include "metrics/duration_histogram.h"

#include <algorithm>

namespace glimmerfen::service {

void duration_histogram::observe(std::chrono::nanoseconds took) {
    // A negative duration counts as zero; it would wrap in the unsigned sum.
    auto nanoseconds = std::max<std::int64_t>(took.count(), 0);
    double seconds = static_cast<double>(nanoseconds) / 1e9;
    // Finds the first bound not below the duration, so a value equal to a bound falls within it.
    auto bucket = static_cast<std::size_t>(std::lower_bound(BOUNDS.begin(), BOUNDS.end(), seconds) -
                                           BOUNDS.begin());
    buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
    sum_nanoseconds_.fetch_add(static_cast<std::uint64_t>(nanoseconds), std::memory_order_relaxed);
}

duration_histogram::snapshot duration_histogram::read() const {
    snapshot taken;
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        // Counts of 2, 0 and 3 are reported as 2, 2 and 5.
        running += buckets_[i].load(std::memory_order_relaxed);
        taken.at_most[i] = running;
    }
    taken.sum_seconds = static_cast<double>(sum_nanoseconds_.load(std::memory_order_relaxed)) / 1e9;
    return taken;
}

}  // namespace glimmerfen::service
