#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace glimmerfen {

// Bounds of one fetch from the update host. A program download keeps no overall time-out (a slow
// line may take long) but gives up on a stall, so it can never hang the start for good.
struct FetchLimits {
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 0;  // 0: none
    long stall_seconds = 60;    // under one byte a second for this long aborts
    std::uint64_t max_bytes = 0;
};

// Called as bytes arrive, with the total when the host announced one (else 0); false cancels.
using FetchProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
// Takes each piece of the body; false stops the fetch as a failed write.
using FetchSink = std::function<bool(const char* data, std::size_t size)>;

// One GET, following no redirect. Returns the HTTP status of any reply; throws HttpError when no
// complete reply came (refused, timed out, stalled, too large, cancelled, sink failed).
long fetch_from_update_host(const std::string& url, const FetchLimits& limits,
                            const FetchSink& sink, const FetchProgress& progress = {});

// The whole body in memory, for the small files (version text, signature).
struct SmallReply {
    long status = 0;
    std::string body;
};
SmallReply fetch_small_file(const std::string& url, const FetchLimits& limits);

}  // namespace glimmerfen
