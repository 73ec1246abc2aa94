/*
 * Lets online tests run against a real service process. SetUp starts the service in a folder below
 * the test's work folder and then installs client objects aimed at its URL; TearDown takes them
 * away in the opposite order. New accounts are verified with the code read from the mail files in
 * the service's outbox, so the tests need no mailbox.
 */
#include "service_fixture.h"

#include <algorithm>
#include <regex>

#include "online/child_process.h"

namespace glimmerfen::test {

RealService::RealService(const std::filesystem::path& data_dir)
    : service_(EmbeddedService::start(
          {find_service_program(), data_dir, {"--password-cost", "min"}, 10.0})) {}

std::string RealService::code_mailed_to(const std::string& email) const {
    std::vector<std::filesystem::path> mails;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir() / "outbox")) {
        if (entry.path().extension() == ".eml") {
            mails.push_back(entry.path());
        }
    }
    // Sorting through reverse iterators puts the greatest path first, so "newest" rests on the
    // order of the file names, not on file times.
    std::sort(mails.rbegin(), mails.rend());
    const std::regex code_pattern(R"(verification code is: (\d{6}))");
    for (const auto& mail : mails) {
        std::string text = read_file(mail);
        std::smatch found;
        if (text.find("<" + email + ">") != std::string::npos &&
            std::regex_search(text, found, code_pattern)) {
            return found[1];
        }
    }
    ADD_FAILURE() << "no verification mail to " << email;
    return "";
}

int RealService::run_command(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = {find_service_program().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"--data-dir", data_dir().string()});
    try {
        return ChildProcess::start(all)->wait_for_exit();
    } catch (const std::runtime_error&) {
        // A runtime_error from the start or the wait becomes -1, so the caller can compare it like
        // an exit status.
        return -1;
    }
}

// A failed ASSERT leaves only this function; the caller runs on with the test already marked as
// failed.
void create_verified_account(const RealService& service, const Player& player) {
    CognitoAuth auth(service.url());
    ASSERT_TRUE(auth.register_account(player.email, player.password, player.username));
    ASSERT_TRUE(auth.confirm_registration(player.email, service.code_mailed_to(player.email)));
}

void OnlineTest::SetUp() {
    RulesTest::SetUp();
    service = std::make_unique<RealService>(work_dir() / "service");
    use_service_at(service->url());
}

void OnlineTest::TearDown() {
    install_online_services(nullptr);
    // Ends before the base fixture's teardown because its data lies in the work folder.
    service.reset();
    RulesTest::TearDown();
}

void OnlineTest::use_service_at(const std::string& url) {
    install_online_services(std::make_unique<OnlineServices>(ServiceEndpoints{url, url}));
    install_saving(make_cloud_saving());
}

void OnlineTest::log_in_new_player(const Player& player) {
    create_verified_account(*service, player);
    ASSERT_TRUE(online().auth.login(player.email, player.password));
}

}  // namespace glimmerfen::test
