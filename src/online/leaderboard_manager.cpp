/*
 * Sends the player's balance to the leaderboard service, fetches their rank and turns it into a
 * spoken sentence. Submitting is held back by growth since the last accepted balance, announcing
 * by time since the last spoken rank; both marks live in the object and move only on success. Each
 * request blocks the caller for up to five seconds. Exceptions from the exchange or from parsing
 * are swallowed, so callers see at most an empty result.
 */
#include "online/leaderboard_manager.h"

#include <cmath>

#include "online/cognito_auth.h"
#include "online/http_client.h"
#include "online/service_settings.h"
#include "rules/seams/clock.h"
#include "rules/seams/speech.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr long LEADERBOARD_TIMEOUT_MS = 5'000;
constexpr double SUBMIT_GROWTH = 1.1;

// A missing or non-numeric field gives nothing rather than 0, so callers can tell "not told" from
// a real zero.
std::optional<std::int64_t> optional_whole(const Json& reply, const char* field) {
    auto found = reply.find(field);
    if (found == reply.end() || !found->is_number()) {
        return std::nullopt;
    }
    return json_to_int(*found, 0);
}

std::string rank_text(const PositionInfo& info, std::int64_t current_bubbles) {
    // Position and total are dereferenced unchecked here and below; announce_position has already
    // made sure that both are present and not zero.
    if (*info.position == 1) {
        return "You're currently #1 on the global leaderboard with " +
               format_thousands(current_bubbles) + " bubbles! Keep it up, champion!";
    }
    std::string rank = "You're ranked #" + std::to_string(*info.position) + " out of " +
                       std::to_string(*info.total_players) + " players";
    if (info.bubbles_to_next && *info.bubbles_to_next > 0) {
        return rank + ". You need " + format_thousands(*info.bubbles_to_next) +
               " more bubbles to move up!";
    }
    return rank + " on the global leaderboard!";
}

}  // namespace

LeaderboardManager::LeaderboardManager(std::string leaderboard_service_url, const CognitoAuth& auth)
    : leaderboard_service_url_(std::move(leaderboard_service_url)), auth_(auth) {}

void LeaderboardManager::submit_score(const std::string& user_id, std::int64_t bubbles,
                                      const std::optional<std::string>& username) {
    // The balance must have grown by more than a tenth: after 1,000 was accepted, 1,050 is skipped
    // and 1,200 is sent. While the mark is still 0, a positive balance passes and a zero one does
    // not.
    if (static_cast<double>(bubbles) <=
        static_cast<double>(last_submitted_bubbles) * SUBMIT_GROWTH) {
        return;
    }
    try {
        Json body = {{"userId", user_id},
                     {"bubbles", bubbles},
                     {"username", username && !username->empty() ? *username : user_id},
                     {"timestamp", static_cast<std::int64_t>(std::floor(now_seconds()))}};
        HttpRequest request{"POST", service_url(leaderboard_service_url_, "/leaderboard"),
                            body.dump(), auth_.bearer_token(), LEADERBOARD_TIMEOUT_MS};
        // Other statuses leave the mark where it was, so the same balance still counts as unsent
        // at the next call.
        if (send_http_request(request).status == 200) {
            last_submitted_bubbles = bubbles;
        }
    } catch (...) {
        // The next save tries again.
    }
}

std::optional<PositionInfo> LeaderboardManager::get_position_info(const std::string& user_id) {
    try {
        HttpRequest request{
            "GET",
            service_url(leaderboard_service_url_, "/leaderboard?userId=" + percent_encode(user_id)),
            std::nullopt, auth_.bearer_token(), LEADERBOARD_TIMEOUT_MS};
        HttpReply reply = send_http_request(request);
        if (reply.status != 200) {
            return std::nullopt;
        }
        Json answer = Json::parse(reply.body);
        if (!answer.is_object()) {
            return std::nullopt;
        }
        return PositionInfo{optional_whole(answer, "position"),
                            optional_whole(answer, "totalPlayers"),
                            optional_whole(answer, "bubblesToNext")};
    } catch (...) {
        // No reply and a body that is not JSON both end here, looking the same to the caller as a
        // refused request.
        return std::nullopt;
    }
}

void LeaderboardManager::announce_position(const std::string& user_id,
                                           std::int64_t current_bubbles) {
    // With the default interval of 300 seconds and a rank spoken at 1,000, a call at 1,299 returns
    // and one at 1,300 goes on.
    if (now_seconds() - last_announcement < announcement_interval) {
        return;
    }
    auto info = get_position_info(user_id);
    if (!info || !info->position || *info->position == 0 || !info->total_players ||
        *info->total_players == 0) {
        return;
    }
    speak_as_character(rank_text(*info, current_bubbles), "narrator");
    // Set only once a rank has been spoken: a failed lookup does not use up the interval, and the
    // next call asks the service again.
    last_announcement = now_seconds();
}

}  // namespace glimmerfen
