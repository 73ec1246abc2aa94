#include <algorithm>
#include <string>

#include "http/http_json.h"
#include "routes/request_auth.h"
#include "routes/restriction_reply.h"
#include "routes/routes.h"

namespace glimmerfen::service {

namespace {

constexpr std::size_t LONGEST_NAME = 64;

// Characters, not bytes: the parsed body is valid UTF-8, so counting lead bytes counts them.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string require_name(const json& body) {
    auto name = require_string(body, "username");
    if (characters(name) > LONGEST_NAME) {
        throw bad_request("Field username must be at most " + std::to_string(LONGEST_NAME) +
                          " characters");
    }
    return name;
}

// A banned or blocked player is not ranked and may not post: the row leaves the ranking the
// moment the service sees the restriction, which an operator sets from another process.
void refuse_restricted(const account& player, service_context& context) {
    if (player.restricted) {
        context.leaderboard.leave_out(player.id);
        throw http_error(403, restriction_reply(*player.restricted));
    }
}

void submit_score(const httplib::Request& request, httplib::Response& response,
                  service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    leaderboard_entry entry;
    entry.account_id = player.id;
    entry.bubbles = require_whole_number(body, "bubbles", 0);
    entry.username = require_name(body);
    entry.timestamp = require_whole_number(body, "timestamp", 0);
    require_owner(player, user_id);
    refuse_restricted(player, context);
    context.leaderboard.submit(entry);
    send_json(response, 200, json{{"success", true}});
}

// The busiest answer of the service: three whole numbers, written straight into the text, which
// reads exactly as the same object dumped by the JSON library would.
std::string position_reply(const position_info& info) {
    std::string text;
    text.reserve(96);
    text += R"({"success":true,"position":)";
    text += std::to_string(info.position);
    text += R"(,"totalPlayers":)";
    text += std::to_string(info.total_players);
    text += R"(,"bubblesToNext":)";
    text += std::to_string(info.bubbles_to_next);
    text += '}';
    return text;
}

void get_position(const httplib::Request& request, httplib::Response& response,
                  service_context& context) {
    auto player = require_session(request, context.accounts);
    require_owner(player, require_query(request, "userId"));
    refuse_restricted(player, context);
    auto info = context.leaderboard.position_of(player.id);
    if (!info) {
        send_json(response, 200, json{{"success", false}, {"error", "NOT_FOUND"}});
        return;
    }
    send_json_text(response, 200, position_reply(*info));
}

}  // namespace

void add_leaderboard_routes(httplib::Server& server, service_context& context) {
    std::string path(STAGE);
    path += "/leaderboard";
    server.Post(path, [&context](const httplib::Request& request, httplib::Response& response) {
        submit_score(request, response, context);
    });
    server.Get(path, [&context](const httplib::Request& request, httplib::Response& response) {
        get_position(request, response, context);
    });
}

}  // namespace glimmerfen::service
