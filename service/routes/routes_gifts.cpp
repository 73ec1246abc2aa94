/*
 * Lets players find each other and send, list and accept gifts. Handlers first establish the
 * session, then check the input, and leave balances and pending gifts to the store, whose outcome
 * they turn into a reply. A gift's timestamp links the steps: the one given on sending appears in
 * the list, and the recipient sends it back to accept. Refusals are thrown as http_error, so
 * nothing after a failed check runs.
 */
#include <algorithm>
#include <chrono>

#include "accounts/email_address.h"
#include "http/http_json.h"
#include "routes/request_auth.h"
#include "routes/routes.h"

namespace glimmerfen::service {

namespace {

// Counted in characters after trimming, so padding does not help a short query.
constexpr std::size_t SHORTEST_QUERY = 2;
constexpr int MOST_PLAYERS_FOUND = 50;

// The game shows a refused gift's `error` to the player as it stands, so it is a sentence.
http_error refusal(int status, const std::string& text) {
    // Only builds the error; the callers throw it, which also ends their path visibly.
    return http_error(status, json{{"success", false}, {"error", text}});
}

// Gift timestamps are in milliseconds, whereas context.clock counts seconds. This reads the system
// clock directly, so a clock moved by a test does not affect it.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Characters, not bytes: the query is counted as the player typed it.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // In UTF-8 every byte of a character after its first has the form 10xxxxxx, and those are
        // skipped. For "é", bytes C3 A9, C3 & C0 is C0 and counts, while A9 & C0 is 80 and does
        // not: one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A restricted player can neither save nor load, so a gift sent or taken now would be stuck.
void refuse_restricted(const account& player, const char* action) {
    if (player.restricted) {
        throw refusal(
            403, std::string("Your account is restricted, so you cannot ") + action + " gifts.");
    }
}

std::string require_gift_type(const json& body) {
    auto gift_type = require_string(body, "giftType");
    // The comparison is exact, so upper and lower case differ.
    if (std::none_of(std::begin(GIFT_TYPES), std::end(GIFT_TYPES),
                     [&](const char* known) { return gift_type == known; })) {
        throw refusal(400, "The gift type must be bubbles, diamonds or rubies.");
    }
    return gift_type;
}

void search(const httplib::Request& request, httplib::Response& response,
            service_context& context) {
    require_session(request, context.accounts);
    auto text = trim(require_query(request, "query"));
    // "é" takes two bytes but is one character, so it is refused here before the store is
    // searched.
    if (characters(text) < SHORTEST_QUERY) {
        throw refusal(400, "Search query must be at least 2 characters");
    }
    json players = json::array();
    for (const auto& found : context.store.search_players(text, MOST_PLAYERS_FOUND)) {
        // The userId given out is the email address, the same form that send looks for in
        // toUserId.
        players.push_back({{"username", found.username},
                           {"userId", found.email},
                           {"level", found.level},
                           {"bubbles", found.bubbles}});
    }
    send_json(response, 200, json{{"success", true}, {"players", players}});
}

void send(const httplib::Request& request, httplib::Response& response, service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto from = require_string(body, "fromUserId");
    auto to = normalise_email(require_string(body, "toUserId"));
    // Braces evaluate their contents from left to right, so the gift type is checked before the
    // amount, and both before the ownership check below. A bad type is therefore reported even
    // when fromUserId names another player.
    gift_request gift{player.id,
                      player.email,
                      to,
                      require_gift_type(body),
                      require_whole_number(body, "amount", 1),
                      now_ms()};
    // Both checks must stay ahead of send_gift, which is where the gift takes effect.
    require_owner(player, from);
    refuse_restricted(player, "send");
    auto result = context.store.send_gift(gift);
    switch (result.outcome) {
        case gift_sent::sent:
            context.metrics.gifts_sent.add();
            // The client gets the timestamp from the store's result, not the one proposed in the
            // request to it.
            send_json(response, 200, json{{"success", true}, {"timestamp", result.timestamp}});
            return;
        case gift_sent::no_recipient:
            throw refusal(404, "No player with the address " + to + " was found.");
        case gift_sent::recipient_restricted:
            throw refusal(403, "That player cannot receive gifts at the moment.");
        case gift_sent::not_enough:
            // With a balance of 30 and an amount of 50 rubies this reads "You have 30 rubies, not
            // enough to send 50."
            throw refusal(400, "You have " + std::to_string(result.balance) + " " + gift.gift_type +
                                   ", not enough to send " + std::to_string(gift.amount) + ".");
        // Falls out to the 500 below, which tells the player that nothing was sent.
        case gift_sent::save_damaged:
            break;
    }
    throw refusal(500, "Your saved game cannot be read, so nothing was sent.");
}

void list(const httplib::Request& request, httplib::Response& response, service_context& context) {
    auto player = require_session(request, context.accounts);
    // There is no restriction check here: a restricted player may still see what is waiting, but
    // not accept it.
    require_owner(player, require_query(request, "userId"));
    json gifts = json::array();
    for (const auto& gift : context.store.pending_gifts(player.id)) {
        gifts.push_back({{"from", gift.from},
                         {"giftType", gift.gift_type},
                         {"amount", gift.amount},
                         {"timestamp", gift.timestamp}});
    }
    send_json(response, 200, json{{"success", true}, {"gifts", gifts}});
}

void accept(const httplib::Request& request, httplib::Response& response,
            service_context& context) {
    auto player = require_session(request, context.accounts);
    auto body = parse_body(request);
    auto user_id = require_string(body, "userId");
    auto timestamp = require_whole_number(body, "timestamp", 0);
    require_owner(player, user_id);
    refuse_restricted(player, "accept");
    // The player's id and the timestamp together pick the gift. The last argument is the present
    // time in seconds, while timestamps made by send are in milliseconds, so the two cannot be
    // compared directly.
    switch (context.store.accept_gift(player.id, timestamp, player.username, context.clock())) {
        case gift_accepted::accepted:
            context.metrics.gifts_accepted.add();
            send_json(response, 200, json{{"success", true}});
            return;
        // A repeated accept of the same gift also ends here, so the counter above does not count
        // it twice.
        case gift_accepted::not_pending:
            throw refusal(404,
                          "This gift is not waiting for you: it was accepted already or "
                          "never sent.");
        case gift_accepted::overflow:
            throw refusal(409,
                          "This gift would take your balance beyond the largest the game "
                          "can hold, so it is still waiting.");
        case gift_accepted::save_damaged:
            break;
    }
    throw refusal(500, "Your saved game cannot be read, so the gift is still waiting.");
}

}  // namespace

void add_gift_routes(httplib::Server& server, service_context& context) {
    const std::string gifts = std::string(STAGE) + "/gifts";
    server.Get(std::string(STAGE) + "/search",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   search(request, response, context);
               });
    // Sending and listing share the path "/prod/gifts" and are told apart by method alone.
    server.Post(gifts, [&context](const httplib::Request& request, httplib::Response& response) {
        send(request, response, context);
    });
    server.Get(gifts, [&context](const httplib::Request& request, httplib::Response& response) {
        list(request, response, context);
    });
    server.Post(gifts + "/accept",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    accept(request, response, context);
                });
}

}  // namespace glimmerfen::service
