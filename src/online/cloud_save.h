#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "online/game_service_client.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

class CognitoAuth;
class LeaderboardManager;

// A failed call to the game service, a restricted account, or nobody logged in.
class CloudSaveError : public std::runtime_error {
  public:
    explicit CloudSaveError(const std::string& message, long status = 0)
        : std::runtime_error(message), status_(status) {}
    // The HTTP status that refused the call; 0 when there was no such reply.
    long status() const { return status_; }

  private:
    long status_;
};

// The service refuses this account (banned or blocked); it may say why.
class AccountRestrictedError : public CloudSaveError {
  public:
    explicit AccountRestrictedError(std::string service_message);
    // The service's own words for the player; empty when it gave none.
    const std::string& service_message() const { return service_message_; }

  private:
    std::string service_message_;
};

// What the narrator says once when the saved game could not be fetched: from then on nothing is
// stored, so the defaults the game runs on never overwrite the player's saved game.
inline constexpr const char* NOT_SAVING_TEXT =
    "Your saved game could not be loaded, so this session is not being saved. Restart the game "
    "to try again.";

// The notice for a restricted account, where restarting changes nothing: the service's own
// message followed by the second sentence, or the first text when the service gave no message.
inline constexpr const char* RESTRICTED_ACCOUNT_TEXT =
    "Your account is restricted, so your saved game cannot be loaded and this session is not "
    "being saved.";
inline constexpr const char* RESTRICTED_NOT_SAVING_TEXT = "This session is not being saved.";

// A reload during play (after a gift call that got no answer) that fails pauses saving: the
// record the game holds may not show what the service did with the gift. Saving comes back by
// itself once the service's record can be fetched again, and the player hears both once.
inline constexpr const char* SAVING_PAUSED_TEXT =
    "Your saved game could not be loaded again, so saving is paused until the game service "
    "answers.";
inline constexpr const char* SAVING_RESUMED_TEXT =
    "The game service answers again, so your game is being saved again.";
// How long a failed fetch waits before a save tries again: a service that hangs must not freeze
// the game at every action.
inline constexpr double RELOAD_RETRY_SECONDS = 60.0;
std::string restricted_account_notice(const std::string& service_message);

// The player's game in the game service: stored whole at every auto_save, fetched after login.
class CloudSave {
  public:
    CloudSave(std::string game_service_url, CognitoAuth& auth, LeaderboardManager& leaderboard);

    // One call to the game service, traced in cloud_save_debug.log; the reply's JSON object.
    Json make_request(const std::string& path, const std::string& method = "GET",
                      const Json& data = Json());

    bool migrate_local_save_to_cloud(const std::string& user_id);
    Json load_cloud_game_state(const std::string& user_id);
    bool save_game_state(const std::string& user_id, const Json& state);
    std::string get_user_id() const;

    bool load_game_state_from_cloud();
    bool save_game_state_to_cloud();
    void auto_save();

    // True once the latest fetch succeeded or the service said there is no save yet.
    bool saving_allowed() const { return fetch_settled_; }

    // The three ways a player replaces their game with a backup. Each lays the new record over
    // everything the record carries (nothing of the old game's saved part lingers beside it),
    // keeps the player's speech and sound settings, and leaves saving on, even in a session whose
    // saved game could not be fetched at the start.
    //
    // After the service replaced the stored save (a restore): fetches it and plays on it. When it
    // cannot be fetched, false, and nothing is stored until the whole record can be: storing the
    // game in hand would undo the restore. A later save tries again every RELOAD_RETRY_SECONDS.
    bool load_replaced_save();
    // Stores `state` (game-state form) as the player's save and plays on it; false, with the game
    // as it was, when the service did not take it.
    bool store_and_play(const Json& state);
    // Plays on `state`, a copy kept on this machine, while the service cannot be reached; the
    // next save that reaches the service stores it.
    void play_on(const Json& state);

  private:
    // Uploads a legacy save found on this machine, once; the local record when the upload failed
    // and the game plays on it, nullopt when the cloud record is to be fetched.
    std::optional<Json> upload_legacy_save(const std::string& user_id);
    void refuse_saving(const std::string& notice);
    void forget_refused_session(const std::exception& failure);
    void remember_saved_balances();
    void retry_paused_saving();
    void retry_whole_reload();
    void replace_saved_part(const Json& state);
    void settle_saving();

    // The balances of the last save the service acknowledged: what its record held before a gift
    // call that got no answer, so the gift's outcome is the difference from them.
    struct Balances {
        std::int64_t bubbles = 0;
        std::int64_t diamonds = 0;
        std::int64_t rubies = 0;
    };

    GameServiceClient service_;
    CognitoAuth& auth_;
    LeaderboardManager& leaderboard_;
    bool fetch_settled_ = false;
    bool told_not_saving_ = false;
    bool saving_paused_ = false;
    // Set while the service holds a restored save the game could not fetch: the pause ends only
    // when the whole record is in, not by applying balances the service moved.
    bool whole_reload_pending_ = false;
    double last_reload_attempt_ = 0.0;
    Balances saved_balances_;
};

}  // namespace glimmerfen
