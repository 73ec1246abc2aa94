/*
 * Holds the run's single set of online objects and gives the rest of the program access to it
 * through free functions. The set is created on first use, can be swapped for another, and is
 * looked up afresh by each saving or service call.
 */
#include "online/online_services.h"

#include "online/http_client.h"
#include "rules/support/paths.h"

namespace glimmerfen {

namespace {

std::unique_ptr<OnlineServices>& installed_services() {
    static std::unique_ptr<OnlineServices> services =
        std::make_unique<OnlineServices>(ServiceEndpoints{});
    return services;
}

class CloudSaving : public Saving {
  public:
    // The services are fetched at each call rather than stored, so this object keeps working after
    // install_online_services has replaced them.
    void auto_save() override { online_services().cloud.auto_save(); }
    bool save_game_state_to_cloud() override {
        return online_services().cloud.save_game_state_to_cloud();
    }
    bool load_game_state_from_cloud() override {
        return online_services().cloud.load_game_state_from_cloud();
    }
};

}  // namespace

// Members are built in the order the class declares them, and it matters: the later ones take the
// completed endpoints, and the leaderboard keeps a reference to `auth`.
OnlineServices::OnlineServices(ServiceEndpoints service_endpoints)
    : endpoints(complete_endpoints(std::move(service_endpoints))),
      auth(endpoints.game_service_url),
      leaderboard(endpoints.leaderboard_service_url, auth),
      cloud(endpoints.game_service_url, auth, leaderboard) {}

std::unique_ptr<OnlineServices> install_online_services(std::unique_ptr<OnlineServices> services) {
    if (!services) {
        services = std::make_unique<OnlineServices>(ServiceEndpoints{});
    }
    // After the swap the caller owns the old set; references obtained earlier from
    // online_services() last only as long as the caller keeps it.
    installed_services().swap(services);
    return services;
}

OnlineServices& online_services() {
    return *installed_services();
}

ServiceReply call_game_service(const std::string& method, const std::string& path,
                               const std::optional<Json>& body) {
    auto& online = online_services();
    try {
        return GameServiceClient(online.endpoints.game_service_url)
            .call(method, path, body, online.auth.bearer_token(), GameServiceClient::Trace::on);
    } catch (const HttpError& failure) {
        throw CloudSaveError(std::string("Network error: ") + failure.what());
    }
}

std::unique_ptr<Saving> make_cloud_saving() {
    return std::make_unique<CloudSaving>();
}

}  // namespace glimmerfen
