/*
 * Turns a request into labels, putting group numbers in place of what the route's pattern captured
 * and folding unknown methods into one. Text outside the groups is copied, so a pattern has to
 * capture each part that varies.
 */
#include "monitoring/request_labels.h"

#include <array>
#include <string_view>

namespace glimmerfen::service {

std::string route_label(const httplib::Request& request) {
    const auto& matched = request.matches;
    if (matched.empty()) {
        return "unmatched";
    }
    std::string label;
    std::size_t at = 0;
    for (std::size_t group = 1; group < matched.size(); ++group) {
        // An optional group that took no part has no text to replace; later groups keep their
        // numbers.
        if (!matched[group].matched) {
            continue;
        }
        auto start = static_cast<std::size_t>(matched.position(group));
        // Nested groups lie inside one already replaced.
        if (start < at) {
            continue;
        }
        // For the pattern /save/([0-9]+) and the path /save/42, `start` is 6, the label becomes
        // /save/{1} and `at` moves to 8.
        label.append(request.path, at, start - at);
        label += "{" + std::to_string(group) + "}";
        at = start + static_cast<std::size_t>(matched.length(group));
    }
    label.append(request.path, at, std::string::npos);
    return label;
}

std::string method_label(const std::string& method) {
    static constexpr std::array<std::string_view, 9> KNOWN = {
        "GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "CONNECT", "TRACE"};
    for (auto known : KNOWN) {
        if (method == known) {
            return method;
        }
    }
    return "other";
}

}  // namespace glimmerfen::service
