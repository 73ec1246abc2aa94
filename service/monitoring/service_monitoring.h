#pragma once

#include <memory>
#include <optional>
#include <string>

#include <httplib.h>

#include "http/http_server.h"
#include "leaderboard/leaderboard.h"
#include "metrics/service_metrics.h"
#include "monitoring/access_log.h"
#include "monitoring/listen_address.h"
#include "monitoring/metrics_endpoint.h"
#include "monitoring/readiness_probe.h"
#include "storage/storage.h"

namespace glimmerfen::service {

struct monitoring_settings {
    std::optional<listen_address> metrics_listen;
    std::optional<std::string> access_log_path;
    // The ranking lives in a Redis server, which readiness then asks too.
    bool shared_leaderboard = false;
};

// What an operator watches: the metrics, the health routes, the access log and the metrics
// address. It outlives the players' server it watches.
class service_monitoring {
  public:
    // Opens the access log; throws with the reason when it cannot.
    service_monitoring(const monitoring_settings& settings, storage& store,
                       leaderboard_service& leaderboard);
    ~service_monitoring();

    service_metrics& metrics() { return metrics_; }
    // For install_error_handling: counts the failures that were the database's.
    failure_hook failure_counter();
    // The health routes, and the counting and logging of every request answered. Takes the
    // server's post-routing handler.
    void watch(httplib::Server& players);
    // Serves the metrics address, if one was given, and names it on standard output.
    void start_metrics_endpoint();

  private:
    void observe(const httplib::Request& request, const httplib::Response& response);

    monitoring_settings settings_;
    storage& store_;
    service_metrics metrics_;
    readiness_probe probe_;
    std::unique_ptr<access_log> log_;
    std::unique_ptr<metrics_endpoint> endpoint_;
};

}  // namespace glimmerfen::service
