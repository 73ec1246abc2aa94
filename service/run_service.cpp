#include "run_service.h"

#include <curl/curl.h>

#include <filesystem>
#include <iostream>

#include "accounts/accounts.h"
#include "data_folder.h"
#include "http/http_server.h"
#include "leaderboard/leaderboard.h"
#include "leaderboard/leaderboard_ranking.h"
#include "mail/mailer.h"
#include "monitoring/service_monitoring.h"
#include "platform/lifecycle_watch.h"
#include "port_file.h"
#include "restriction_watch.h"
#include "routes/routes.h"
#include "served_storage.h"

namespace glimmerfen::service {

namespace {

std::string base_url(const run_options& options, int port) {
    std::string host =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    return std::string(options.tls_cert ? "https" : "http") + "://" + host + ":" +
           std::to_string(port);
}

std::optional<tls_files> tls_of(const run_options& options) {
    if (!options.tls_cert) {
        return std::nullopt;
    }
    return tls_files{*options.tls_cert, *options.tls_key};
}

const char* reason_text(stop_reason reason) {
    switch (reason) {
        case stop_reason::signal:
            return "on request";
        case stop_reason::parent_gone:
            return "because its parent process ended";
        case stop_reason::server_ended:
            break;
    }
    return "because the server ended";
}

// A failed look is reported and the service goes on: it happens only with a database served
// despite damage, or one locked for longer than the busy timeout.
void follow_restrictions(served_storage& served, leaderboard_service& leaderboard) {
    try {
        if (auto restricted = served.restricted_if_changed()) {
            leaderboard.apply_restrictions(*restricted);
        }
    } catch (const std::exception& error) {
        std::cerr << "glimmerfen-service: cannot read the restrictions: " << error.what()
                  << std::endl;
    }
}

}  // namespace

int run_service(const run_options& options) {
    // Before any thread starts, so that every thread inherits the blocked stop signals.
    stop_signals signals;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    served_storage served(options);
    storage& store = served.store();
    auto mail = make_mailer({outbox_path(options.data_dir), options.smtp_url, options.mail_from});
    account_settings settings;
    settings.cost = options.cost;
    settings.code_lifetime_seconds = options.code_ttl_seconds;
    settings.mail_from = options.mail_from;
    settings.limits = options.login;
    account_service accounts(store, *mail, settings);
    accounts.follow_session_news(served.news());
    leaderboard_service leaderboard(store, make_ranking(options.leaderboard_url));
    leaderboard.load();
    // Restricted players are out of the ranking before the first request. A scan of the accounts
    // for them is much faster than joining every score to its account while loading.
    follow_restrictions(served, leaderboard);
    service_monitoring monitoring(
        {options.metrics_listen, options.access_log, options.leaderboard_url.has_value()}, store,
        leaderboard);
    service_context context{store, accounts, leaderboard, system_unix_time, monitoring.metrics()};

    auto server =
        make_server(tls_of(options), static_cast<std::size_t>(options.max_connections_per_address),
                    &monitoring.metrics().connections);
    install_error_handling(*server, monitoring.failure_counter());
    monitoring.watch(*server);
    add_auth_routes(*server, context);
    add_save_routes(*server, context);
    add_leaderboard_routes(*server, context);
    add_gift_routes(*server, context);
    int port = bind_server(*server, options.listen, options.port);
    monitoring.start_metrics_endpoint();

    server_thread running(*server);
    if (!running.wait_until_running()) {
        throw std::runtime_error("the server stopped while starting");
    }
    // The line first: whoever waits for the port file may read the output the moment it appears.
    std::cout << "glimmerfen-service listening on " << base_url(options, port) << std::endl;
    if (options.port_file) {
        write_port_file(*options.port_file, port);
    }

    auto reason = wait_for_stop(
        signals, options.parent_pid, [&] { return running.ended(); },
        [&] { follow_restrictions(served, leaderboard); });
    running.stop();
    std::cout << "glimmerfen-service stopped " << reason_text(reason) << std::endl;
    curl_global_cleanup();
    return reason == stop_reason::server_ended ? 1 : 0;
}

}  // namespace glimmerfen::service
