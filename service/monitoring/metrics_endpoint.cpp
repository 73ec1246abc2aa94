/*
 * Sets up an HTTP server with the monitoring routes and runs it on a thread of its own until the
 * object is destroyed.
 */
#include "monitoring/metrics_endpoint.h"

#include <stdexcept>

#include "monitoring/monitoring_routes.h"

namespace glimmerfen::service {

namespace {

// A scraper or two per monitoring host; more from one address is a fault somewhere.
constexpr std::size_t CONNECTIONS_PER_ADDRESS = 16;

}  // namespace

metrics_endpoint::metrics_endpoint(const listen_address& where, const service_metrics& metrics,
                                   readiness_probe& probe)
    : server_(make_server(std::nullopt, CONNECTIONS_PER_ADDRESS)) {
    install_error_handling(*server_);
    // The routes keep references to `metrics` and `probe`, so both must outlive the endpoint. They
    // are added before the thread starts, so the first request finds them.
    add_metrics_route(*server_, metrics);
    add_health_routes(*server_, probe);
    try {
        // The port is taken from bind_server because where.port may be 0.
        port_ = bind_server(*server_, where.host, where.port);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("--metrics-listen: ") + error.what());
    }
    thread_ = std::make_unique<server_thread>(*server_);
    if (!thread_->wait_until_running()) {
        throw std::runtime_error("the metrics listener stopped while starting");
    }
}

metrics_endpoint::~metrics_endpoint() {
    // The thread works on the server, so it is stopped before the members are destroyed.
    thread_->stop();
}

}  // namespace glimmerfen::service
