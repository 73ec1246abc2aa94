#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "online/game_service_client.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

// A refused or failed login, registration or verification; dialogs show its text as it stands.
class AuthenticationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The player's login with the game service. A login yields a session token from the service;
// it is remembered in the session file and sent as a Bearer token with every later call.
class CognitoAuth {
  public:
    explicit CognitoAuth(std::string game_service_url = "");

    bool load_session();
    void save_session();
    void clear_session();

    bool login(const std::string& email, const std::string& password);
    // Creates an account and has a verification code mailed; does not log the player in.
    bool register_account(const std::string& email, const std::string& password,
                          const std::string& username);
    bool confirm_registration(const std::string& email, const std::string& code);
    // Ends the session with the service (when it answers) and forgets it here.
    void logout();

    std::optional<std::string> get_user_email() const;
    bool is_authenticated() const;
    // The session token for the Authorization header; empty when logged out.
    std::string bearer_token() const;

    std::optional<std::string> current_user;
    std::optional<std::string> access_token;

  private:
    ServiceReply post(const std::string& path, const Json& body, bool with_token) const;

    GameServiceClient service_;
};

}  // namespace glimmerfen
