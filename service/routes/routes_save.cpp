#include <iostream>

#include "http/http_json.h"
#include "routes/request_auth.h"
#include "routes/restriction_reply.h"
#include "routes/routes.h"
#include "routes/save_body.h"
#include "storage/save_versions.h"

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

// A body that read_save_body leaves aside: refused with the reason, or a key given twice resolved
// as the parser resolves it.
save_body read_save_body_in_full(const httplib::Request& request) {
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    const auto& game_state = require_object(body, "gameState");
    return {user_id, game_state.dump(-1, ' ', false, json::error_handler_t::replace),
            balances_of(game_state)};
}

void store_save(const httplib::Request& request, httplib::Response& response,
                service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = read_save_body(request.body);
    if (!body) {
        body = read_save_body_in_full(request);
    }
    require_owner(player, body->user_id);
    if (player.restricted) {
        answer_restricted(player, 403, response, context);
        return;
    }
    context.store.put_save(player.id, new_save(std::move(body->game_state), body->balances),
                           context.clock());
    context.metrics.saves.add();
    context.metrics.save_bytes.add(request.body.size());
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

// A version as the game lists it; savedAt in Unix seconds.
json version_json(const save_version& version) {
    return json{{"version", version.id},        {"savedAt", version.saved_at},
                {"bytes", version.bytes},       {"bubbles", version.bubbles},
                {"diamonds", version.diamonds}, {"rubies", version.rubies}};
}

// Restricted players are answered as fetch_save answers them: listing is a read.
void list_versions(const httplib::Request& request, httplib::Response& response,
                   service_context& context) {
    auto player = require_session(request, context.accounts);
    require_owner(player, require_query(request, "userId"));
    if (player.restricted) {
        answer_restricted(player, 200, response, context);
        return;
    }
    json versions = json::array();
    for (const auto& version : context.store.save_versions(player.id)) {
        versions.push_back(version_json(version));
    }
    send_json(response, 200, json{{"success", true}, {"versions", versions}});
}

[[noreturn]] void refuse_restore(save_restored outcome) {
    switch (outcome) {
        case save_restored::not_found:
            throw http_error(404, json{{"success", false},
                                       {"error", "VERSION_NOT_FOUND"},
                                       {"message", "That earlier save is no longer kept."}});
        case save_restored::not_yours:
            throw http_error(403,
                             json{{"success", false},
                                  {"error", "FORBIDDEN"},
                                  {"message", "That earlier save belongs to another player."}});
        case save_restored::damaged:
        case save_restored::restored:
            break;
    }
    throw http_error(500, json{{"success", false},
                               {"error", "SAVE_DAMAGED"},
                               {"message",
                                "That earlier save cannot be read; your game was not changed. "
                                "Please contact support."}});
}

// Restricted players are refused as store_save refuses them: a restore writes the save.
void restore_version(const httplib::Request& request, httplib::Response& response,
                     service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    auto version_id = require_whole_number(body, "version", 1);
    require_owner(player, user_id);
    if (player.restricted) {
        answer_restricted(player, 403, response, context);
        return;
    }
    auto restored = context.store.restore_save(player.id, version_id, context.clock());
    if (restored.outcome != save_restored::restored) {
        refuse_restore(restored.outcome);
    }
    const auto& version = restored.version;
    send_json(response, 200,
              json{{"success", true},
                   {"savedAt", version.saved_at},
                   {"bubbles", version.bubbles},
                   {"diamonds", version.diamonds},
                   {"rubies", version.rubies}});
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
    server.Get(path + "/versions",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   list_versions(request, response, context);
               });
    server.Post(path + "/restore",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    restore_version(request, response, context);
                });
}

}  // namespace glimmerfen::service
