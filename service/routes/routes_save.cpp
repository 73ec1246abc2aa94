#include <iostream>

#include "http/http_json.h"
#include "routes/request_auth.h"
#include "routes/restriction_reply.h"
#include "routes/routes.h"

namespace glimmerfen::service {

namespace {

// A save route is often the first call of a restricted player; the leaderboard learns of the
// restriction there too.
void answer_restricted(const account& player, int status, httplib::Response& response,
                       service_context& context) {
    context.leaderboard.leave_out(player.id);
    send_json(response, status, restriction_reply(*player.restricted));
}

// The stored text is JSON this service wrote itself, but a damaged database could hand back
// anything; the game must never be sent a record it cannot read.
bool is_json_object(const std::string& text) {
    return !text.empty() && text.front() == '{' && json::accept(text);
}

void store_save(const httplib::Request& request, httplib::Response& response,
                service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    const auto& game_state = require_object(body, "gameState");
    require_owner(player, user_id);
    if (player.restricted) {
        answer_restricted(player, 403, response, context);
        return;
    }
    context.store.put_save(player.id,
                           game_state.dump(-1, ' ', false, json::error_handler_t::replace),
                           context.clock());
    send_json(response, 200, json{{"success", true}});
}

void fetch_save(const httplib::Request& request, httplib::Response& response,
                service_context& context) {
    auto player = require_session(request, context.accounts);
    require_owner(player, require_query(request, "userId"));
    if (player.restricted) {
        answer_restricted(player, 200, response, context);
        return;
    }
    auto saved = context.store.get_save(player.id);
    if (!saved) {
        send_json(response, 200,
                  json{{"success", false}, {"error", "NOT_FOUND"}, {"message", "No save found"}});
        return;
    }
    if (!is_json_object(*saved)) {
        std::cerr << "glimmerfen-service: the stored save of account " << player.id
                  << " is not valid JSON; it was not sent" << std::endl;
        // 500, not NOT_FOUND: the game would start a new game and overwrite the save.
        throw http_error(500, json{{"success", false},
                                   {"error", "SAVE_DAMAGED"},
                                   {"message",
                                    "Your saved game cannot be read. Please contact "
                                    "support; nothing was overwritten."}});
    }
    // Sent as it was stored, so that keys keep their order and numbers their form.
    send_json_text(response, 200, "{\"success\":true,\"gameState\":" + *saved + "}");
}

}  // namespace

void add_save_routes(httplib::Server& server, service_context& context) {
    const std::string path = std::string(STAGE) + "/save";
    server.Post(path, [&context](const httplib::Request& request, httplib::Response& response) {
        store_save(request, response, context);
    });
    server.Get(path, [&context](const httplib::Request& request, httplib::Response& response) {
        fetch_save(request, response, context);
    });
}

}  // namespace glimmerfen::service
