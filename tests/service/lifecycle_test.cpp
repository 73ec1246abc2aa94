#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string hex_to_bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Every file the database consists of: the main file, and the WAL and its index while open.
std::string database_bytes(const std::filesystem::path& data_dir) {
    std::string all;
    for (const auto* name : {"glimmerfen.db", "glimmerfen.db-wal", "glimmerfen.db-shm"}) {
        if (std::filesystem::exists(data_dir / name)) {
            all += file_bytes(data_dir / name);
        }
    }
    return all;
}

TEST(LifecycleTest, AnnouncesItsAddressAndStopsCleanlyOnSigterm) {
    temp_dir dir;
    service_process service(dir.path() / "data");
    EXPECT_EQ(service.standard_output(), "glimmerfen-service listening on http://127.0.0.1:" +
                                             std::to_string(service.port()) + "\n");
    EXPECT_EQ(service.stop(), 0);
    EXPECT_NE(service.standard_output().find("glimmerfen-service stopped on request"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "glimmerfen.db-wal"))
        << "a clean stop folds the write-ahead log into the database";
}

TEST(LifecycleTest, EndsWhenItsParentProcessIsGone) {
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        pause();
        _exit(0);
    }
    temp_dir dir;
    service_process service(dir.path() / "data", {"--parent-pid", std::to_string(parent)});
    EXPECT_FALSE(service.wait_for_exit(std::chrono::milliseconds(1500)))
        << "the parent still lives";

    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    auto status = service.wait_for_exit(std::chrono::seconds(5));
    ASSERT_TRUE(status) << "still running after its parent died";
    EXPECT_EQ(*status, 0);
}

TEST(LifecycleTest, AnAcknowledgedSaveSurvivesAKill) {
    temp_dir dir;
    json game_state{{"bubbleCount", "987654321"}, {"pets", {{"zephyr", {{"level", 4}}}}}};
    std::string token;
    {
        service_process service(dir.path() / "data");
        token = create_player(service, WREN);
        auto client = service.client();
        ASSERT_EQ(post(client, "/prod/save", {{"userId", WREN}, {"gameState", game_state}}, token)
                      .body["success"],
                  true);
        ASSERT_EQ(
            post(client, "/prod/leaderboard",
                 {{"userId", WREN}, {"bubbles", 987654321}, {"username", "Wren"}, {"timestamp", 1}},
                 token)
                .status,
            200);
        service.kill_hard();
    }
    service_process restarted(dir.path() / "data");
    auto client = restarted.client();
    auto fetched = get(client, with_user("/prod/save", WREN), token);
    EXPECT_EQ(fetched.body["gameState"], game_state)
        << "the session and the save outlive the crash";
    EXPECT_EQ(get(client, with_user("/prod/leaderboard", WREN), token).body["position"], 1);
}

TEST(LifecycleTest, TheDatabaseNeverHoldsAPasswordOrATokenInClear) {
    const std::string password = "Distinctive-Passphrase-7731";
    temp_dir dir;
    service_process service(dir.path() / "data");
    auto client = service.client();
    post(client, "/prod/auth/register",
         {{"email", WREN}, {"password", password}, {"username", "Wren"}});
    post(client, "/prod/auth/confirm", {{"email", WREN}, {"code", last_code_for(service, WREN)}});
    auto token = login(service, WREN, password);
    post(client, "/prod/save", {{"userId", WREN}, {"gameState", {{"bubbleCount", "1"}}}}, token);

    auto check = [&](const std::string& bytes, const std::string& when) {
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(password), std::string::npos) << "password " << when;
        EXPECT_EQ(bytes.find(token), std::string::npos) << "token " << when;
        EXPECT_EQ(bytes.find(hex_to_bytes(token)), std::string::npos) << "raw token " << when;
    };
    check(database_bytes(service.data_dir()), "while running");
    EXPECT_EQ(service.standard_output().find(password), std::string::npos);
    EXPECT_EQ(service.standard_output().find(token), std::string::npos);
    ASSERT_EQ(service.stop(), 0);
    check(database_bytes(service.data_dir()), "after stopping");
}

TEST(LifecycleTest, TheCommandLineIsCheckedBeforeAnythingStarts) {
    std::string output;
    EXPECT_EQ(run_service_command({"--help"}, &output), 0);
    EXPECT_EQ(output.rfind("Usage:", 0), 0u);
    EXPECT_NE(output.find("--parent-pid"), std::string::npos);

    temp_dir dir;
    const auto data = (dir.path() / "data").string();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"},
             {"--port", "70000"},
             {"--port"},
             {"--tls-cert", "cert.pem"},
             {"--smtp-url", "smtp://127.0.0.1:1"},
             {"--password-cost", "none"},
             {"--port", "1", "--port", "2"},
             {"restrict", "--data-dir", data, "--email", WREN},
             {"frobnicate"},
         }) {
        EXPECT_EQ(run_service_command(args, &output), 2) << args[0];
        EXPECT_NE(output.find("glimmerfen-service:"), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(data)) << "nothing was created";
    EXPECT_EQ(run_service_command({"unrestrict", "--data-dir", data, "--email", WREN}), 1)
        << "operator commands need an existing database";
}

TEST(LifecycleTest, IdlePlayersConnectionsDoNotStallOthers) {
    temp_dir dir;
    service_process service(dir.path() / "data");
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(service.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto client = service.client();
    client.set_read_timeout(2);
    auto result = client.Get("/prod/nothing-here");
    EXPECT_TRUE(result) << "no answer while 20 connections sit idle";
    for (int fd : idle) {
        close(fd);
    }
}

TEST(LifecycleTest, APortInUseIsAFailureNotAHang) {
    temp_dir dir;
    service_process first(dir.path() / "first");
    std::string output;
    EXPECT_EQ(run_service_command({"--port", std::to_string(first.port()), "--data-dir",
                                   (dir.path() / "second").string(), "--password-cost", "min"},
                                  &output),
              1);
    EXPECT_NE(output.find("cannot listen"), std::string::npos) << output;
}

}  // namespace
}  // namespace glimmerfen::testing
