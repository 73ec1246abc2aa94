/*
 * Registers the monitoring answers on a server. The handlers keep references to the probe and the
 * metrics, which must therefore outlive the server's use of them, and work out each answer anew.
 */
#include "monitoring/monitoring_routes.h"

#include "http/http_json.h"
#include "metrics/prometheus_text.h"

namespace glimmerfen::service {

namespace {

void answer_readiness(httplib::Response& response, readiness_probe& probe) {
    // Starts as an empty object, since a probe without parts would otherwise show null; it then
    // counts as ready.
    json parts = json::object();
    bool ready = true;
    // check() may block for as long as the probe's patience. The loop goes on after a part that is
    // not ready, so the answer lists them all.
    for (const auto& part : probe.check()) {
        parts[part.name] = part.ready ? "ready" : "not ready";
        ready = ready && part.ready;
    }
    // Load balancers and monitors ask again soon; an old answer would hide a change.
    response.set_header("Cache-Control", "no-store");
    send_json(response, ready ? 200 : 503,
              json{{"status", ready ? "ready" : "not ready"}, {"parts", parts}});
}

}  // namespace

void add_health_routes(httplib::Server& server, readiness_probe& probe) {
    // Does not ask the probe, so a hanging database does not make the process itself look dead.
    server.Get("/healthz", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        send_json(response, 200, json{{"status", "ok"}});
    });
    server.Get("/readyz", [&probe](const httplib::Request&, httplib::Response& response) {
        answer_readiness(response, probe);
    });
}

void add_metrics_route(httplib::Server& server, const service_metrics& metrics) {
    server.Get("/metrics", [&metrics](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(metrics.exposition(), PROMETHEUS_CONTENT_TYPE);
    });
}

}  // namespace glimmerfen::service
