/*
 * Connects the metrics, the readiness probe and the optional access log to the players' server.
 * Construction opens the log and builds the probe; watch then installs the health routes and a
 * post-routing handler that passes requests to observe, which gives the same labels to the metrics
 * and the log. The separate metrics endpoint shares those metrics and that probe, and exists only
 * once start_metrics_endpoint has run with an address set.
 */
#include "monitoring/service_monitoring.h"

#include <iostream>

#include "http/connection_loop.h"
#include "monitoring/monitoring_routes.h"
#include "monitoring/request_labels.h"

namespace glimmerfen::service {

namespace {

constexpr std::chrono::seconds READINESS_PATIENCE{1};

// The checks capture references, so the store and the leaderboard must outlive the probe that
// keeps them.
std::vector<readiness_part> parts_of(bool shared_leaderboard, storage& store,
                                     leaderboard_service& leaderboard) {
    std::vector<readiness_part> parts{{"database", [&store] { store.ping(); }}};
    if (shared_leaderboard) {
        parts.push_back({"leaderboard", [&leaderboard] { leaderboard.ping_ranking(); }});
    }
    return parts;
}

}  // namespace

service_monitoring::service_monitoring(const monitoring_settings& settings, storage& store,
                                       leaderboard_service& leaderboard)
    : settings_(settings),
      store_(store),
      probe_(parts_of(settings.shared_leaderboard, store, leaderboard), READINESS_PATIENCE) {
    if (settings_.access_log_path) {
        log_ = std::make_unique<access_log>(*settings_.access_log_path);
    }
}

service_monitoring::~service_monitoring() = default;

// The hook captures this object and must not be called after it is gone. Failures the store does
// not recognise as its own pass uncounted.
failure_hook service_monitoring::failure_counter() {
    return [this](const std::exception& error) {
        if (store_.is_database_failure(error)) {
            metrics_.database_errors.add();
        }
    };
}

void service_monitoring::watch(httplib::Server& players) {
    add_health_routes(players, probe_);
    // Just before the answer is written rather than after (the library's logger): a client that
    // has its answer finds the request counted.
    players.set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            observe(request, response);
        });
}

void service_monitoring::observe(const httplib::Request& request,
                                 const httplib::Response& response) {
    // Without a recorded start the duration is zero, so the request is still counted. The steady
    // clock keeps changes of the wall clock out of the duration.
    auto began = current_request_began();
    auto took = began ? std::chrono::steady_clock::now() - *began : std::chrono::nanoseconds(0);
    auto method = method_label(request.method);
    auto route = route_label(request);
    metrics_.requests.observe(method, route, response.status, took);
    if (log_) {
        // A HEAD answer is sent without its body, even when the handler filled one in.
        std::uint64_t bytes = request.method == "HEAD" ? 0 : response.body.size();
        log_->write(
            {std::chrono::system_clock::now(), method, route, response.status, took, bytes});
    }
}

void service_monitoring::start_metrics_endpoint() {
    if (!settings_.metrics_listen) {
        return;
    }
    const auto& where = *settings_.metrics_listen;
    endpoint_ = std::make_unique<metrics_endpoint>(where, metrics_, probe_);
    // The port comes from the endpoint, since a configured port 0 only asks for a free one.
    std::cout << "glimmerfen-service serves metrics on http://"
              << printable_listen_address(where.host, endpoint_->port()) << "/metrics" << std::endl;
}

}  // namespace glimmerfen::service
