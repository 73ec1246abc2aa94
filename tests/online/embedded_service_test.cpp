/*
 * Checks how the game starts, watches and stops a service process of its own, and how
 * start_services chooses between that and a configured address. The good paths run the real
 * service program; the failing starts use small shell scripts that exit, stay silent or get
 * abandoned. Scripts write their process id to a file, because a start that throws returns no
 * object to ask for it. The last two tests change the environment and the installed online
 * services, which belong to the whole process, and clean them up again.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <stop_token>
#include <thread>

#include "online/embedded_service.h"
#include "online/http_client.h"
#include "online/online_services.h"
#include "online/service_startup.h"
#include "process_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using test::process_is_gone;

class EmbeddedServiceTest : public test::RulesTest {
  protected:
#ifndef _WIN32
    // A stand-in program written as a shell script.
    std::filesystem::path script(const std::string& body) {
        // The name is fixed, so a second script in the same test would overwrite the first.
        auto path = work_dir() / "stand-in.sh";
        test::write_file(path, "#!/bin/sh\n" + body + "\n");
        // The file is started as a program, which needs the execute bit; its first line names the
        // shell.
        chmod(path.c_str(), 0755);
        return path;
    }
#endif
};

TEST_F(EmbeddedServiceTest, StartsAnswersAndStopsWithTheGame) {
    auto service = EmbeddedService::start(
        {find_service_program(), work_dir() / "service", {"--password-cost", "min"}, 10.0});
    // Only the start is compared, because the port is not known beforehand.
    EXPECT_EQ(service->url().rfind("http://127.0.0.1:", 0), 0u);
    HttpReply reply = send_http_request({"POST", service->url() + "/prod/auth/login",
                                         R"({"email": "x@y.z", "password": "p"})", "", 5000});
    // A 401 for an unknown account shows that the request reached the login route and was judged
    // there, not merely that a port was open.
    EXPECT_EQ(reply.status, 401);
    EXPECT_TRUE(std::filesystem::exists(work_dir() / "service" / "glimmerfen.db"));
    EXPECT_EQ(service->outbox_dir(), work_dir() / "service" / "outbox") << "it sends no mail";

    // Taken before stop(), so that the same process can be looked up afterwards.
    pid_t pid = service->pid();
    service->stop();
    EXPECT_TRUE(process_is_gone(pid)) << "the service process is gone";
    EXPECT_THROW(
        send_http_request({"GET", service->url() + "/prod/leaderboard", std::nullopt, "", 1000}),
        HttpError);
}

TEST_F(EmbeddedServiceTest, AServiceWithAMailServerHasNoOutboxToRead) {
    // The option is given once as two arguments and once joined with "=", as both spellings must
    // be recognised. Otherwise the game would look for codes in an outbox folder although mail
    // goes to a server.
    for (auto smtp : {std::vector<std::string>{"--smtp-url", "smtp://127.0.0.1:9"},
                      std::vector<std::string>{"--smtp-url=smtp://127.0.0.1:9"}}) {
        std::vector<std::string> arguments = {"--password-cost", "min", "--mail-from", "g@x.org"};
        arguments.insert(arguments.end(), smtp.begin(), smtp.end());
        auto service = EmbeddedService::start(
            {find_service_program(), work_dir() / "service", arguments, 10.0});
        EXPECT_EQ(service->outbox_dir(), std::nullopt) << smtp.front();
    }
}

#ifndef _WIN32
TEST_F(EmbeddedServiceTest, AProgramThatEndsAtOnceIsReported) {
    try {
        EmbeddedService::start({script("exit 3"), work_dir() / "service", {}, 5.0});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        // The 3 is the script's own exit status, passed through to the message.
        EXPECT_EQ(std::string(failure.what()),
                  "The game service stopped while starting (exit status 3).");
    }
}

TEST_F(EmbeddedServiceTest, AProgramThatNeverAnswersIsStoppedAndReported) {
    auto pid_file = work_dir() / "pid";
    try {
        // $$ is the shell's process id, and exec lets sleep take over that same process. Without
        // exec, sleep would run as a child under another id and the check below would watch the
        // wrong process. The 30 seconds far exceed the limit of 0.5.
        EmbeddedService::start({script("echo $$ > " + pid_file.string() + "; exec sleep 30"),
                                work_dir() / "s",
                                {},
                                0.5});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The game service did not answer within 0.5 seconds.");
    }
    pid_t pid = std::stoi(test::read_file(pid_file));
    EXPECT_TRUE(process_is_gone(pid)) << "the silent program was stopped";
}

// The player closed the game while its service was starting.
TEST_F(EmbeddedServiceTest, AnAbandonedStartStopsTheProgram) {
    auto pid_file = work_dir() / "pid";
    std::stop_source abandon;
    // Gives up once the program runs, whenever that is.
    std::jthread player([&](std::stop_token done) {
        // The second condition ends the loop if the file never appears: the destructor of a
        // jthread requests a stop and then joins, so without it a failed start would hang the
        // test.
        while (!std::filesystem::exists(pid_file) && !done.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        abandon.request_stop();
    });
    // The id is written under another name and then renamed, so the file appears with its content
    // complete. Written directly, it could be seen while still empty, and the start might be
    // abandoned before the id was there to read.
    auto program = script("echo $$ > " + pid_file.string() + ".new; mv " + pid_file.string() +
                          ".new " + pid_file.string() + "; exec sleep 60");
    // The limit of 60 seconds is long enough that the stop request, not the time limit, ends the
    // wait.
    EXPECT_THROW(EmbeddedService::start({program, work_dir() / "s", {}, 60.0, abandon.get_token()}),
                 ServiceStartAbandoned);
    pid_t pid = std::stoi(test::read_file(pid_file));
    EXPECT_TRUE(process_is_gone(pid)) << "the program was stopped";
}
#endif

TEST_F(EmbeddedServiceTest, WithoutAServiceUrlTheGameStartsItsOwn) {
    // A value inherited from the surrounding shell would make start_services use that address and
    // start nothing.
    unsetenv("GAME_SERVICE_URL");
    StartedServices started = start_services({});
    ASSERT_EQ(started.failure, "");
    install_started_services(started.endpoints);
    auto& embedded = started.embedded;
    ASSERT_TRUE(embedded);
    EXPECT_EQ(online_services().endpoints.game_service_url, embedded->url());
    EXPECT_EQ(online_services().endpoints.leaderboard_service_url, embedded->url());
    EXPECT_TRUE(std::filesystem::is_directory(data_folder() / "service"));
    // The installed services are global, so they are removed before the next test.
    install_online_services(nullptr);
}

TEST_F(EmbeddedServiceTest, WithAServiceUrlTheGameStartsNone) {
    setenv("GAME_SERVICE_URL", "http://127.0.0.1:9/", 1);
    StartedServices started = start_services({});
    // Cleared straight after the start, as the environment lasts beyond this test. The address has
    // been read by then, and the check below expects it without its final slash.
    unsetenv("GAME_SERVICE_URL");
    install_started_services(started.endpoints);
    EXPECT_FALSE(started.embedded);
    EXPECT_EQ(online_services().endpoints.game_service_url, "http://127.0.0.1:9");
    install_online_services(nullptr);
}

}  // namespace
}  // namespace glimmerfen
