#pragma once

#include <memory>

#include "online/cloud_save.h"
#include "online/cognito_auth.h"
#include "online/leaderboard_manager.h"
#include "online/service_settings.h"
#include "rules/seams/saving.h"

namespace glimmerfen {

// The one login (`auth`), the one leaderboard and the cloud save of a run, all talking to the
// same pair of services.
class OnlineServices {
  public:
    explicit OnlineServices(ServiceEndpoints endpoints);
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    const ServiceEndpoints endpoints;
    CognitoAuth auth;
    LeaderboardManager leaderboard;
    CloudSave cloud;
};

// Installs the online objects of the run and hands back the ones they replace. Until something
// is installed, the objects point at no service and every call fails.
std::unique_ptr<OnlineServices> install_online_services(std::unique_ptr<OnlineServices> services);
OnlineServices& online_services();

// One call to the game service with the logged-in player's session, traced as the cloud save's
// calls are. Any status is a reply; a call that gets none throws CloudSaveError.
ServiceReply call_game_service(const std::string& method, const std::string& path,
                               const std::optional<Json>& body = std::nullopt);

// The saving seam backed by the installed services' cloud save.
std::unique_ptr<Saving> make_cloud_saving();

}  // namespace glimmerfen
