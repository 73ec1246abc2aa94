#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "metrics/duration_histogram.h"

namespace glimmerfen::service {

// Answered requests by method and route pattern: a count per status and a histogram of
// durations. The routes are few and fixed once the service has seen each of them, so a request
// finds its row by a short scan without a lock; only the first request of a new route takes one.
class request_table {
  public:
    // More rows than the service has routes; should a route ever carry player input after all,
    // the rows beyond this are counted together instead of growing without end.
    static constexpr std::size_t MOST_ROWS = 64;
    static constexpr int LOWEST_STATUS = 100;
    static constexpr int HIGHEST_STATUS = 599;

    struct row {
        row(std::string method_name, std::string route_pattern)
            : method(std::move(method_name)), route(std::move(route_pattern)) {}
        const std::string method;
        const std::string route;
        std::array<std::atomic<std::uint64_t>, HIGHEST_STATUS - LOWEST_STATUS + 1> statuses{};
        duration_histogram durations;
    };

    request_table();

    // `method` and `route` must already be labels that hold no player input.
    void observe(std::string_view method, std::string_view route, int status,
                 std::chrono::nanoseconds took);
    // Rows in the order they were first seen, the overflow row last when it was used.
    void for_each(const std::function<void(const row&)>& visit) const;

  private:
    row& find_or_add(std::string_view method, std::string_view route);
    row* find(std::string_view method, std::string_view route, std::size_t from,
              std::size_t to) const;

    std::array<std::unique_ptr<row>, MOST_ROWS> rows_;
    // Rows below this index are complete and never change again.
    std::atomic<std::size_t> published_{0};
    std::mutex adding_;
    row overflow_;
};

}  // namespace glimmerfen::service
