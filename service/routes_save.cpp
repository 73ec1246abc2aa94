/*
 * Stores and returns a player's saved game over HTTP, one record text per account id. Both
 * handlers resolve the session, check the userId against it and turn restricted players away
 * before the store is touched. The record is printed to text when it is written, and a read
 * splices that text into the reply without parsing it again.
 */
#include "http_json.h"
#include "request_auth.h"
#include "routes.h"

namespace glimmerfen::service {

namespace {

// Any status other than "banned" gives ACCOUNT_BLOCKED.
std::string restriction_code(const restriction& restricted) {
    return restricted.status == "banned" ? "ACCOUNT_BANNED" : "ACCOUNT_BLOCKED";
}

json restriction_reply(const restriction& restricted) {
    json body{{"success", false}, {"error", restriction_code(restricted)}};
    // An absent or empty message leaves the key out of the reply.
    if (restricted.message && !restricted.message->empty()) {
        body["message"] = *restricted.message;
    }
    return body;
}

void store_save(const httplib::Request& request, httplib::Response& response,
                service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    const auto& game_state = require_object(body, "gameState");
    require_owner(player, user_id);
    if (player.restricted) {
        send_json(response, 403, restriction_reply(*player.restricted));
        return;
    }
    // Indent -1 prints the record on one line; the replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default would throw.
    context.store.put_save(player.id,
                           game_state.dump(-1, ' ', false, json::error_handler_t::replace),
                           context.clock());
    send_json(response, 200, json{{"success", true}});
}

void fetch_save(const httplib::Request& request, httplib::Response& response,
                service_context& context) {
    auto player = require_session(request, context.accounts);
    require_owner(player, require_query(request, "userId"));
    // A restricted read is answered with 200, a restricted write with 403; the error code in the
    // body is the same.
    if (player.restricted) {
        send_json(response, 200, restriction_reply(*player.restricted));
        return;
    }
    auto saved = context.store.get_save(player.id);
    if (!saved) {
        send_json(response, 200,
                  json{{"success", false}, {"error", "NOT_FOUND"}, {"message", "No save found"}});
        return;
    }
    // The stored text is JSON this service wrote itself; it goes out as it was stored.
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
