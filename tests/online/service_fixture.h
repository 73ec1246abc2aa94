#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "online/embedded_service.h"
#include "online/online_services.h"
#include "rules_fixture.h"

namespace glimmerfen::test {

// The real glimmerfen-service on a free loopback port with its own data folder and cheap
// password hashing.
class RealService {
  public:
    explicit RealService(const std::filesystem::path& data_dir);

    const std::string& url() const { return service_->url(); }
    const std::filesystem::path& data_dir() const { return service_->data_dir(); }
    // The verification code of the newest mail in the outbox addressed to `email`.
    std::string code_mailed_to(const std::string& email) const;
    // Runs an operator command of the service program on this data folder; its exit status.
    int run_command(const std::vector<std::string>& arguments) const;

  private:
    std::unique_ptr<EmbeddedService> service_;
};

struct Player {
    std::string email;
    std::string password;
    std::string username;
};

inline const Player ANN{"ann@example.com", "correct horse battery", "ann"};
inline const Player BOB{"bob@example.com", "staple gun 12345", "bob"};

// Registers and verifies an account through the client, reading the code from the outbox.
void create_verified_account(const RealService& service, const Player& player);

// A rules test with the real service running and the real online objects and cloud save
// installed, pointing at it.
class OnlineTest : public RulesTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Points the installed online objects at another service (a stub).
    void use_service_at(const std::string& url);
    // Creates, verifies and logs in a player with the installed login.
    void log_in_new_player(const Player& player = ANN);

    OnlineServices& online() { return online_services(); }
    std::unique_ptr<RealService> service;
};

}  // namespace glimmerfen::test
