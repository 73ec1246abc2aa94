/*
 * Brings up the online services on a background task and switches the game over to them.
 * start_services gathers the endpoints, or a failure text, without touching the installed online
 * objects. settle takes that result and, on success, installs the new objects before it runs the
 * waiting callbacks, so these already find them in place. After that, when_settled calls its
 * argument directly.
 */
#include "online/service_startup.h"

#include <exception>
#include <iostream>

#include "online/online_services.h"
#include "rules/support/paths.h"

namespace glimmerfen {

StartedServices start_services(std::stop_token abandon) {
    StartedServices started;
    try {
        started.endpoints = read_service_settings();
        if (started.endpoints.game_service_url.empty()) {
            EmbeddedService::Options options{find_service_program(), data_dir() / "service", {}};
            options.abandon = abandon;
            started.embedded = EmbeddedService::start(options);
            started.endpoints.game_service_url = started.embedded->url();
            if (started.endpoints.leaderboard_service_url.empty()) {
                started.endpoints.leaderboard_service_url = started.embedded->url();
            }
            std::cout << "Game service started at " << started.embedded->url()
                      << " with its data in " << started.embedded->data_dir().string() << std::endl;
        }
    } catch (const std::exception& failure) {
        // A service that came up before the failure is dropped, so a failed result carries none.
        started.embedded.reset();
        started.failure = failure.what();
    }
    return started;
}

void install_started_services(const ServiceEndpoints& endpoints) {
    // The old objects stay alive in previous until the session has been copied out of them.
    auto previous = install_online_services(std::make_unique<OnlineServices>(endpoints));
    CognitoAuth& auth = online_services().auth;
    auth.current_user = previous->auth.current_user;
    auth.access_token = previous->auth.access_token;
    install_saving(make_cloud_saving());
}

ServiceStartup::ServiceStartup(Start start, PostToMainThread post)
    : task_(std::move(start), std::move(post),
            [this](StartedServices started) { settle(std::move(started)); }) {}

void ServiceStartup::when_settled(std::function<void()> then) {
    if (state_ == State::starting) {
        waiting_.push_back(std::move(then));
    } else {
        then();
    }
}

void ServiceStartup::settle(StartedServices started) {
    if (started.failure.empty()) {
        install_started_services(started.endpoints);
        embedded_ = std::move(started.embedded);
        state_ = State::ready;
    } else {
        failure_ = std::move(started.failure);
        state_ = State::failed;
    }
    // The list is emptied and state_ set before the calls, so a callback that calls when_settled
    // again runs its new one at once instead of growing the list being walked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& then : waiting) {
        then();
    }
}

}  // namespace glimmerfen
