/*
 * Counts answered requests in rows that are added once and then stay, so a reference to a row
 * holds as long as the table does. observe gets its row from find_or_add and raises the atomics in
 * it, while for_each may walk the same rows for a reader. published_ ties them together: it is
 * raised only after the new row is in place.
 */
#include "metrics/request_table.h"

namespace glimmerfen::service {

namespace {

// 200 gives index 100 and 599 gives 499; a status outside the range, such as 0 or 600, is counted
// as 500.
std::size_t status_index(int status) {
    if (status < request_table::LOWEST_STATUS || status > request_table::HIGHEST_STATUS) {
        status = 500;
    }
    return static_cast<std::size_t>(status - request_table::LOWEST_STATUS);
}

bool has_counts(const request_table::row& row) {
    for (const auto& count : row.statuses) {
        if (count.load(std::memory_order_relaxed) > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

request_table::request_table() : overflow_("other", "other") {}

void request_table::observe(std::string_view method, std::string_view route, int status,
                            std::chrono::nanoseconds took) {
    auto& found = find_or_add(method, route);
    found.statuses[status_index(status)].fetch_add(1, std::memory_order_relaxed);
    found.durations.observe(took);
}

request_table::row* request_table::find(std::string_view method, std::string_view route,
                                        std::size_t from, std::size_t to) const {
    for (auto i = from; i < to; ++i) {
        if (rows_[i]->route == route && rows_[i]->method == method) {
            return rows_[i].get();
        }
    }
    return nullptr;
}

request_table::row& request_table::find_or_add(std::string_view method, std::string_view route) {
    auto seen = published_.load(std::memory_order_acquire);
    if (auto* found = find(method, route, 0, seen)) {
        return *found;
    }
    std::lock_guard lock(adding_);
    auto now = published_.load(std::memory_order_relaxed);
    // Looks only at rows added since the first scan: with `seen` 5 and `now` 6, index 5 is left.
    // Without this, two first requests of one route could each add a row.
    if (auto* found = find(method, route, seen, now)) {
        return *found;
    }
    if (now == MOST_ROWS) {
        return overflow_;
    }
    rows_[now] = std::make_unique<row>(std::string(method), std::string(route));
    // The release pairs with the acquire loads: whoever reads the new number also sees the
    // finished row.
    published_.store(now + 1, std::memory_order_release);
    return *rows_[now];
}

void request_table::for_each(const std::function<void(const row&)>& visit) const {
    auto seen = published_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < seen; ++i) {
        visit(*rows_[i]);
    }
    if (has_counts(overflow_)) {
        visit(overflow_);
    }
}

}  // namespace glimmerfen::service
