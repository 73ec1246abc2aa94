/*
 * Sets up a logged-in player against a stub service, then lets a rules test save at chosen times
 * and read back what the service stored. The game reaches the stub through the globally installed
 * online services and saving, so the destructor takes both out while the stub still exists.
 */
#include "versioned_service.h"

#include <gtest/gtest.h>

#include "online/online_services.h"
#include "rules/seams/saving.h"
#include "rules/state/game_state.h"

namespace glimmerfen::test {

namespace {

void install_services_at(const std::string& url) {
    install_online_services(std::make_unique<OnlineServices>(ServiceEndpoints{url, url}));
    install_saving(make_cloud_saving());
}

}  // namespace

VersionedService::VersionedService(ManualClock& clock) : clock_(clock) {
    stub.keep_save_versions();
    stub.set_save_time(static_cast<std::int64_t>(clock.seconds));
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "stub-token"})");
    install_services_at(stub.url());
    EXPECT_TRUE(online_services().auth.login("ann@example.com", "pw"));
    EXPECT_TRUE(load_game_state_from_cloud());
}

bool VersionedService::start_new_run() {
    // Fresh service objects hold no login, so it has to come from load_session(); emptying
    // game_state likewise leaves only what the load brings.
    install_services_at(stub.url());
    EXPECT_TRUE(online_services().auth.load_session());
    game_state = Json::object();
    return load_game_state_from_cloud();
}

VersionedService::~VersionedService() {
    install_saving(nullptr);
    install_online_services(nullptr);
}

void VersionedService::save_with(double seconds, const SaveBalances& balances) {
    clock_.seconds = seconds;
    // The stub counts whole seconds: a save at 100.9 is stamped 100 there.
    stub.set_save_time(static_cast<std::int64_t>(seconds));
    set_bubble_balance(balances.bubbles);
    game_state["diamonds"] = balances.diamonds;
    game_state["rubies"] = balances.rubies;
    EXPECT_TRUE(save_game_state_to_cloud()) << "the save at " << seconds;
}

Json VersionedService::stored() const {
    return Json::parse(stub.current_save());
}

}  // namespace glimmerfen::test
