#pragma once

#include <httplib.h>

#include "metrics/service_metrics.h"
#include "monitoring/readiness_probe.h"

namespace glimmerfen::service {

// GET /healthz: 200 {"status":"ok"} while the process answers at all.
// GET /readyz: 200 when every part answered within a second, else 503; either way
// {"status": "ready" or "not ready", "parts": {"database": "ready" or "not ready", ...}}.
// Neither needs a token, and neither says anything about players or why a part failed (that goes
// to standard error): the players' port serves them to anyone, for load balancers.
void add_health_routes(httplib::Server& server, readiness_probe& probe);

// GET /metrics in Prometheus's text format; only ever on the metrics address.
void add_metrics_route(httplib::Server& server, const service_metrics& metrics);

}  // namespace glimmerfen::service
