#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "online/embedded_service.h"
#include "online/service_settings.h"
#include "rules/support/background_task.h"

namespace glimmerfen {

// What a start of the services yields: where they answer, the game's own service when it runs
// one, or why they could not start.
struct StartedServices {
    ServiceEndpoints endpoints;
    std::unique_ptr<EmbeddedService> embedded;
    std::string failure;  // empty unless the start failed
};

// Reads the service settings and starts the game's own service when no URL is set. Never throws:
// a failure is the text a player is shown. Runs on any thread.
StartedServices start_services(std::stop_token abandon);

// The online objects for services that answer, installed in place of the ones the login used
// while they started; the remembered session those read stays.
void install_started_services(const ServiceEndpoints& endpoints);

// The game's services coming up on a thread of their own while the login window shows. The main
// thread sees the start settle when the posted result runs there: it installs the online objects,
// then calls whoever waits. Destroying it abandons a start under way and stops its service.
class ServiceStartup {
  public:
    using Start = std::function<StartedServices(std::stop_token)>;

    ServiceStartup(Start start, PostToMainThread post);

    // Starts the thread (once); until then the start waits, and so does whoever waits for it.
    void begin() { task_.start(); }
    ServiceStartup(const ServiceStartup&) = delete;
    ServiceStartup& operator=(const ServiceStartup&) = delete;

    enum class State { starting, ready, failed };
    State state() const { return state_; }
    const std::string& failure() const { return failure_; }

    // Calls `then` on the main thread once the start has settled (at once when it has).
    void when_settled(std::function<void()> then);

    // The game's own service, when it runs one and the start is ready; null otherwise.
    const EmbeddedService* embedded() const { return embedded_.get(); }
    // Hands the game's own service over to the caller, who then decides when it stops.
    std::unique_ptr<EmbeddedService> take_embedded() { return std::move(embedded_); }

  private:
    void settle(StartedServices started);

    State state_ = State::starting;
    std::string failure_;
    std::unique_ptr<EmbeddedService> embedded_;
    std::vector<std::function<void()>> waiting_;
    // Last: its thread ends before the members it settles go.
    BackgroundTask<StartedServices> task_;
};

}  // namespace glimmerfen
