/*
 * Turns the player's searches and gifts into calls to the game service, and their outcomes into
 * data or a message to show. Searching and listing are plain GETs that return either a list or a
 * message. Sending and accepting both go through move_balances, which saves the live game, posts
 * the request and loads the game again, in that order, because the service changes balances in the
 * stored save. Standard exceptions caught on the way become error messages, so a dialog gets a
 * result value to act on.
 */
#include "online/player_gifts.h"

#include <algorithm>

#include "online/cloud_save.h"
#include "online/game_service_client.h"
#include "online/http_client.h"
#include "online/online_services.h"
#include "rules/seams/saving.h"
#include "rules/text/gift_texts.h"

namespace glimmerfen {

namespace {

// Counted in characters, not bytes. The warning in search_players spells this number out, so the
// two must change together.
constexpr std::size_t SHORTEST_QUERY = 2;
constexpr std::string_view BLANKS = " \t\r\n\v\f";

using Icon = GiftMessage::Icon;

// The reply of a call the service answered with 200; one that is not a JSON object counts as a
// failed call.
Json answered_object(const ServiceReply& reply) {
    // Whatever reply_object throws is replaced by one fixed sentence, since callers put what()
    // into the text the player sees.
    try {
        return reply_object(reply.body);
    } catch (const std::exception&) {
        throw CloudSaveError("Invalid JSON response: the reply is not a JSON object");
    }
}

// A refusal's `error`, or the given text when the reply carries none.
std::string refusal_text(const ServiceReply& reply, const std::string& fallback) {
    // Parsing without exceptions gives a discarded value for a body that is not JSON; it is no
    // object, so the fallback is used.
    Json answer = Json::parse(reply.body, nullptr, false);
    if (answer.is_object()) {
        if (auto error = answer.find("error");
            error != answer.end() && error->is_string() && !error->get<std::string>().empty()) {
            return error->get<std::string>();
        }
    }
    return fallback;
}

// An empty `message` counts as none, so a box never opens without text as long as the fallback has
// some.
std::string reply_message(const Json& answer, const std::string& fallback) {
    std::string message = read_text(answer, "message", "");
    return message.empty() ? fallback : message;
}

// Text made only of blanks gives an empty string. For two spaces, "ann" and a tab, first is 2 and
// the last non-blank is 4, so 4 - 2 + 1 = 3 characters are kept.
std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "é" is the
// bytes C3 A9: only C3 counts, so it is one character and too short a query, although it is two
// bytes long.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A field that is missing or not an array gives an empty list, so an answered call still yields a
// list, not an error.
Json list_field(const Json& answer, const char* field) {
    auto found = answer.find(field);
    return found != answer.end() && found->is_array() ? *found : Json::array();
}

// The callers evaluate this inside their try blocks, so an exception from it ends as an error
// message.
std::string player_id() {
    return online_services().cloud.get_user_id();
}

// The texts of one gift call: what it says when it worked, when it was refused, when it failed.
struct GiftCall {
    // Shown only when the service's reply carries no `message` of its own.
    std::string done_text;
    std::string done_title;
    // Shown only when the refusal carries no usable `error`.
    std::string refused_text;
    std::string refused_title;
    // Goes straight in front of the reason, so it ends with a colon and a space.
    std::string failed_prefix;
    std::string failed_title;
    std::string not_saved_text;
};

const GiftCall SENDING{"Gift sent successfully!",
                       "Gift Sent",
                       "Failed to send gift",
                       "Gift Failed",
                       "Error sending gift: ",
                       "Gift Error",
                       "Your game could not be saved first, so the gift was not sent."};
const GiftCall ACCEPTING{"Gift accepted!",
                         "Gift Accepted",
                         "Failed to accept gift",
                         "Accept Failed",
                         "Error accepting gift: ",
                         "Accept Error",
                         "Your game could not be saved first, so the gift was not accepted."};

// Saves, calls, and loads the game again unless the service refused; the box comes last.
GiftCallResult move_balances(const GiftCall& texts, const std::string& path, const Json& body) {
    // Nothing has been posted yet, so giving up here leaves the balances in the service alone.
    if (!save_game_state_to_cloud()) {
        return {false,
                {texts.failed_prefix + texts.not_saved_text, texts.failed_title, Icon::error}};
    }
    ServiceReply reply;
    try {
        reply = call_game_service("POST", path, body);
    } catch (const std::exception& failure) {
        // Without a reply nobody knows whether it went through: the service's record decides.
        load_game_state_from_cloud();
        return {false, {texts.failed_prefix + failure.what(), texts.failed_title, Icon::error}};
    }
    // A refusal moved nothing, so the live game stands and is not loaded again.
    if (reply.status != 200) {
        return {false, {refusal_text(reply, texts.refused_text), texts.refused_title, Icon::error}};
    }
    // Loads before the body is looked at: status 200 means the balances have moved, even when the
    // answer then proves unreadable and the result says not done.
    load_game_state_from_cloud();
    try {
        Json answer = answered_object(reply);
        return {true,
                {reply_message(answer, texts.done_text), texts.done_title, Icon::information}};
    } catch (const std::exception& failure) {
        return {false, {texts.failed_prefix + failure.what(), texts.failed_title, Icon::error}};
    }
}

}  // namespace

// Returns exactly one of the two: the players, possibly an empty list, or a message. The length is
// checked on the trimmed query, and too short a query never reaches the service.
PlayerSearchResult search_players(const std::string& typed_query) {
    std::string query = trimmed(typed_query);
    if (characters(query) < SHORTEST_QUERY) {
        return {std::nullopt, GiftMessage{"Search query must be at least 2 characters",
                                          "Invalid Search", Icon::warning}};
    }
    try {
        ServiceReply reply = call_game_service("GET", "/search?query=" + percent_encode(query));
        if (reply.status != 200) {
            return {std::nullopt,
                    GiftMessage{"Search failed: " + reply.body, "Search Error", Icon::error}};
        }
        return {list_field(answered_object(reply), "players"), std::nullopt};
    } catch (const std::exception& failure) {
        return {std::nullopt, GiftMessage{std::string("Search error: ") + failure.what(),
                                          "Search Error", Icon::error}};
    }
}

GiftCallResult send_gift(const std::string& recipient_email, const std::string& gift_type,
                         const std::string& typed_amount) {
    // Both amount checks come before the save and the call, so a typing mistake costs neither.
    // Text that gives no number and a number of zero or less get different warnings.
    auto amount = read_whole_amount(typed_amount);
    if (!amount) {
        return {false, {"Please enter a valid number for amount", "Invalid Amount", Icon::warning}};
    }
    if (*amount <= 0) {
        return {false, {"Amount must be positive", "Invalid Amount", Icon::warning}};
    }
    // move_balances handles a failed post and an unreadable answer itself; this try covers the
    // rest, such as the player id, the save before the post and the load after it.
    try {
        Json body{{"fromUserId", player_id()},
                  {"toUserId", recipient_email},
                  {"giftType", gift_type},
                  {"amount", *amount}};
        return move_balances(SENDING, "/gifts", body);
    } catch (const std::exception& failure) {
        return {false, {SENDING.failed_prefix + failure.what(), SENDING.failed_title, Icon::error}};
    }
}

// Like the search, returns either the list or a message. A reply without a `gifts` array reads as
// no gifts waiting.
PendingGiftsResult load_pending_gifts() {
    try {
        ServiceReply reply =
            call_game_service("GET", "/gifts?userId=" + percent_encode(player_id()));
        if (reply.status != 200) {
            return {std::nullopt,
                    GiftMessage{"Failed to load gifts: " + reply.body, "Load Error", Icon::error}};
        }
        return {list_field(answered_object(reply), "gifts"), std::nullopt};
    } catch (const std::exception& failure) {
        return {std::nullopt, GiftMessage{std::string("Error loading gifts: ") + failure.what(),
                                          "Load Error", Icon::error}};
    }
}

// The timestamp goes back as the Json value it came as, with no conversion that could alter it.
GiftCallResult accept_gift(const Json& timestamp) {
    try {
        return move_balances(ACCEPTING, "/gifts/accept",
                             {{"userId", player_id()}, {"timestamp", timestamp}});
    } catch (const std::exception& failure) {
        return {false,
                {ACCEPTING.failed_prefix + failure.what(), ACCEPTING.failed_title, Icon::error}};
    }
}

}  // namespace glimmerfen
