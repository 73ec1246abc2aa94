#pragma once

#include <memory>

#include <httplib.h>

#include "http/http_server.h"
#include "metrics/service_metrics.h"
#include "monitoring/listen_address.h"
#include "monitoring/readiness_probe.h"

namespace glimmerfen::service {

// The metrics address: /metrics, /healthz and /readyz over plain HTTP on a listener of its own,
// so that monitoring never shares the players' port and the players' port never shows metrics.
class metrics_endpoint {
  public:
    // Binds and serves at once; throws with the reason when the address cannot be had.
    metrics_endpoint(const listen_address& where, const service_metrics& metrics,
                     readiness_probe& probe);
    ~metrics_endpoint();
    metrics_endpoint(const metrics_endpoint&) = delete;
    metrics_endpoint& operator=(const metrics_endpoint&) = delete;

    int port() const { return port_; }

  private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::unique_ptr<server_thread> thread_;
};

}  // namespace glimmerfen::service
