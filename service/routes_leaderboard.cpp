/*
 * Serves the leaderboard over HTTP: a POST records the player's score and a GET on the same path
 * returns their position. Both handlers first resolve the session to an account, then compare it
 * with the userId the client sent, and work on the ranking under the session's account id.
 */
#include "http_json.h"
#include "request_auth.h"
#include "routes.h"

namespace glimmerfen::service {

namespace {

void submit_score(const httplib::Request& request, httplib::Response& response,
                  service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    leaderboard_entry entry;
    // The id comes from the session; the body's userId serves only the ownership check below.
    entry.account_id = player.id;
    entry.bubbles = require_whole_number(body, "bubbles", 0);
    entry.username = require_string(body, "username");
    entry.timestamp = require_whole_number(body, "timestamp", 0);
    require_owner(player, user_id);
    context.leaderboard.submit(entry);
    send_json(response, 200, json{{"success", true}});
}

void get_position(const httplib::Request& request, httplib::Response& response,
                  service_context& context) {
    auto player = require_session(request, context.accounts);
    require_owner(player, require_query(request, "userId"));
    auto info = context.leaderboard.position_of(player.id);
    // An unranked player still gets status 200, so the client must read the success flag, not the
    // status.
    if (!info) {
        send_json(response, 200, json{{"success", false}, {"error", "NOT_FOUND"}});
        return;
    }
    send_json(response, 200,
              json{{"success", true},
                   {"position", info->position},
                   {"totalPlayers", info->total_players},
                   {"bubblesToNext", info->bubbles_to_next}});
}

}  // namespace

void add_leaderboard_routes(httplib::Server& server, service_context& context) {
    const std::string path = std::string(STAGE) + "/leaderboard";
    // The handlers hold the context by reference, so it must outlive the server's last request.
    server.Post(path, [&context](const httplib::Request& request, httplib::Response& response) {
        submit_score(request, response, context);
    });
    server.Get(path, [&context](const httplib::Request& request, httplib::Response& response) {
        get_position(request, response, context);
    });
}

}  // namespace glimmerfen::service
