#pragma once

#include <httplib.h>

#include "accounts/accounts.h"
#include "leaderboard/leaderboard.h"
#include "metrics/service_metrics.h"
#include "platform/unix_time.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// What the route handlers share; it outlives the server.
struct service_context {
    storage& store;
    account_service& accounts;
    leaderboard_service& leaderboard;
    unix_clock clock;
    service_metrics& metrics;
};

// Every path begins with the stage path.
inline constexpr const char* STAGE = "/prod";

void add_auth_routes(httplib::Server& server, service_context& context);
void add_save_routes(httplib::Server& server, service_context& context);
void add_leaderboard_routes(httplib::Server& server, service_context& context);
void add_gift_routes(httplib::Server& server, service_context& context);

}  // namespace glimmerfen::service
