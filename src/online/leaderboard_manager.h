#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerfen {

class CognitoAuth;

struct PositionInfo {
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> total_players;
    std::optional<std::int64_t> bubbles_to_next;
};

// Posts the player's balance to the leaderboard service and now and then speaks their rank.
// Every failure is silent: nothing is shown, spoken or logged.
class LeaderboardManager {
  public:
    LeaderboardManager(std::string leaderboard_service_url, const CognitoAuth& auth);

    void submit_score(const std::string& user_id, std::int64_t bubbles,
                      const std::optional<std::string>& username);
    std::optional<PositionInfo> get_position_info(const std::string& user_id);
    void announce_position(const std::string& user_id, std::int64_t current_bubbles);

    double last_announcement = 0.0;
    double announcement_interval = 300.0;
    std::int64_t last_submitted_bubbles = 0;

  private:
    std::string leaderboard_service_url_;
    const CognitoAuth& auth_;
};

}  // namespace glimmerfen
