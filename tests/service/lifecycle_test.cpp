/*
 * Runs the service as a separate process and checks its start, its end and how it shares out
 * connections. Some tests stop or kill it and then look at its exit status, its output and the
 * files it left, or start another on the same folder. One group prepares a data folder, changes it
 * on purpose and runs the service as an unprivileged user, so that file modes really bind. The
 * connection tests open raw sockets from several loopback addresses and time an ordinary call
 * beside them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Turns each pair of hex digits into one byte, so "7f" gives the byte 127. An odd digit at the end
// is dropped, and a pair that does not start with a hex digit makes stoi throw.
std::string hex_to_bytes(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

TEST(LifecycleTest, AnnouncesItsAddressAndStopsCleanlyOnSigterm) {
    temp_dir dir;
    service_process service(dir.path() / "data");
    // The whole output is compared, so any extra line at startup fails the test.
    EXPECT_EQ(service.standard_output(), "glimmerfen-service listening on http://127.0.0.1:" +
                                             std::to_string(service.port()) + "\n");
    EXPECT_EQ(service.stop(), 0);
    EXPECT_NE(service.standard_output().find("glimmerfen-service stopped on request"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "glimmerfen.db-wal"))
        << "a clean stop folds the write-ahead log into the database";
}

TEST(LifecycleTest, EndsWhenItsParentProcessIsGone) {
    // A child that only sleeps plays the parent. It is forked before the service starts, so it
    // inherits none of the service's descriptors, and it leaves through _exit so that it does not
    // run the test program's own cleanup.
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        pause();
        _exit(0);
    }
    temp_dir dir;
    service_process service(dir.path() / "data", {"--parent-pid", std::to_string(parent)});
    // Without this wait the test would also pass for a service that ended at once for some other
    // reason.
    EXPECT_FALSE(service.wait_for_exit(std::chrono::milliseconds(1500)))
        << "the parent still lives";

    kill(parent, SIGKILL);
    // A killed child keeps its process number as a zombie until it is reaped, and could still look
    // alive to a check on that number. Reaping it makes the parent really gone.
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
        // The kill follows directly on the two answers and gives the service no chance to write
        // anything on its way out. What it has acknowledged must therefore be stored already.
        service.kill_hard();
    }
    service_process restarted(dir.path() / "data");
    auto client = restarted.client();
    auto fetched = get(client, with_user("/prod/save", WREN), token);
    EXPECT_EQ(fetched.body["gameState"], game_state)
        << "the session and the save outlive the crash";
    // The count was submitted only before the kill, so a position at all means that the ranking
    // came back from stored data.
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
        // Empty bytes would make every search below succeed without having looked at anything.
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(password), std::string::npos) << "password " << when;
        EXPECT_EQ(bytes.find(token), std::string::npos) << "token " << when;
        // The token is hex text, so it is also searched for in its decoded form, which a text
        // search would miss.
        EXPECT_EQ(bytes.find(hex_to_bytes(token)), std::string::npos) << "raw token " << when;
    };
    check(stored_bytes(service.data_dir()), "while running");
    EXPECT_EQ(service.standard_output().find(password), std::string::npos);
    EXPECT_EQ(service.standard_output().find(token), std::string::npos);
    ASSERT_EQ(service.stop(), 0);
    // Stopping folds the write-ahead log into the database and so changes the files, which is why
    // they are searched a second time.
    check(stored_bytes(service.data_dir()), "after stopping");
}

TEST(LifecycleTest, TheCommandLineIsCheckedBeforeAnythingStarts) {
    std::string output;
    EXPECT_EQ(run_service_command({"--help"}, &output), 0);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the word.
    EXPECT_EQ(output.rfind("Usage:", 0), 0u);
    EXPECT_NE(output.find("--parent-pid"), std::string::npos);

    temp_dir dir;
    const auto data = (dir.path() / "data").string();
    // Status 2 stands for a command line that was refused, 1 for one that was understood but
    // failed. The restrict row lacks its status option and is the one that names the data folder,
    // so the check after the loop shows that it was refused before the folder was touched.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"},
             {"--port", "70000"},
             {"--port"},
             {"--tls-cert", "cert.pem"},
             {"--smtp-url", "smtp://127.0.0.1:1"},
             {"--password-cost", "none"},
             {"--max-connections-per-address", "-1"},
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

constexpr uid_t SERVICE_USER = 65534;  // nobody

// Root writes through any mode bits; a service account does not. As root the tests hand the
// folder to an unprivileged user and run the service as that user, as an operator would.
void hand_to_service_user(const std::filesystem::path& top) {
    // Without root the test user already owns the folder and mode bits bind it, so there is
    // nothing to hand over.
    if (geteuid() != 0) {
        return;
    }
    // The iterator below visits what is inside the folder but not the folder itself. lchown
    // changes a link rather than the file it points to.
    ASSERT_EQ(lchown(top.c_str(), SERVICE_USER, SERVICE_USER), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        ASSERT_EQ(lchown(entry.path().c_str(), SERVICE_USER, SERVICE_USER), 0);
    }
}

// Runs the service to its end as the service user, its parent already gone: a service that
// starts stops again by itself within a second, with status 0.
int run_as_service_user(std::vector<std::string> args, std::string* output) {
    pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    // Reaping the child frees its process number, so the service is given a parent that no longer
    // exists.
    waitpid(gone, nullptr, 0);
    args.insert(args.begin(), service_binary());
    args.insert(args.end(), {"--password-cost", "min", "--parent-pid", std::to_string(gone)});
    // These pointers lead into the strings of args, so args must not change from here until execv.
    // execv finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    temp_dir scratch;
    auto output_path = scratch.path() / "output";
    // Opened before the fork, while still the test's own user: the child inherits the open
    // descriptor and can write to it even after giving up root, when it might not be allowed to
    // open the path.
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // The order matters: groups first, then the group id, then the user id, because after
        // setuid the process no longer has the right to change the others. The statuses 125 and
        // 126 set a failed preparation apart from the service's own 0, 1 and 2.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(SERVICE_USER) != 0 ||
                               setuid(SERVICE_USER) != 0)) {
            _exit(125);
        }
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    *output = file_bytes(output_path);
    // A death by signal is reported as 128 plus its number, as shells do, so SIGKILL gives 137 and
    // cannot pass for a status the table expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An absent file and an empty one give different results, so a comparison also notices a file that
// was created or removed.
std::optional<std::string> bytes_if_present(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    return file_bytes(path);
}

std::filesystem::path database_in(const std::filesystem::path& data) {
    return data / "glimmerfen.db";
}

void remove_folder(const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
}

// Unlike deleting the database alone, this leaves no other files behind. The table expects a start
// here, but a refusal where the rest of the folder remains.
void empty_folder(const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directory(data);
}

void empty_database(const std::filesystem::path& data) {
    std::filesystem::resize_file(database_in(data), 0);
}

void delete_database(const std::filesystem::path& data) {
    std::filesystem::remove(database_in(data));
}

// The type byte of the first table's root page: nonsense there is damage quick_check finds.
void damage_database(const std::filesystem::path& data) {
    // Opening for both reading and writing keeps the existing bytes; an output stream alone would
    // cut the file to nothing.
    std::fstream file(database_in(data), std::ios::in | std::ios::out | std::ios::binary);
    // With pages of 4096 bytes this is where the second page begins. The file header on the first
    // page stays whole, so the file is still recognised as a database.
    file.seekp(4096);
    file.write("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
}

void overwrite_database(const std::filesystem::path& data) {
    std::ofstream(database_in(data)) << "not a database";
}

void write_protect_database(const std::filesystem::path& data) {
    std::filesystem::permissions(database_in(data), std::filesystem::perms::owner_read);
}

void write_protect_folder(const std::filesystem::path& data) {
    std::filesystem::permissions(
        data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
}

// One way to alter a used data folder and what the next start must do about it: extra holds
// additional options, status the exit status, and said a text that the output must contain.
struct start_case {
    std::string what;
    void (*change)(const std::filesystem::path& data);
    std::vector<std::string> extra;
    int status;
    std::string said;
};

// A lost database must not quietly become an empty one (every player gone, their addresses free
// to register again), and a database the service cannot write or trust must not be served.
TEST(LifecycleTest, StartsOnlyOnAFolderItCanServeWhole) {
    if (testing_postgres()) {
        GTEST_SKIP() << "the data folder's own database file";
    }
    for (const auto& row : std::vector<start_case>{
             {"a missing folder", remove_folder, {}, 0, "listening on"},
             {"an empty folder", empty_folder, {}, 0, "listening on"},
             {"an emptied database", empty_database, {}, 1, "is missing or empty"},
             {"a deleted database", delete_database, {}, 1, "is missing or empty"},
             {"a deleted database, with --init", delete_database, {"--init"}, 0, "listening on"},
             {"a damaged database", damage_database, {}, 1, "is damaged"},
             {"a damaged database, allowed",
              damage_database,
              {"--allow-damaged-database"},
              0,
              "warning: the database"},
             {"a file that is no database", overwrite_database, {}, 1, "cannot read the database"},
             {"a read-only database", write_protect_database, {}, 1, "the database file"},
             {"a read-only data folder", write_protect_folder, {}, 1, "the data folder"},
         }) {
        temp_dir dir;
        auto data = dir.path() / "data";
        {
            // A first run leaves a real database with a player in it, stopped properly, so that
            // the change below is the only thing wrong with the folder.
            service_process served(data);
            create_player(served, WREN);
            ASSERT_EQ(served.stop(), 0);
        }
        row.change(data);
        // The whole temporary folder is handed over, not just the data folder, because in the
        // first row the service has to create the data folder itself. The change comes before
        // this, while the test still has its full rights.
        hand_to_service_user(dir.path());
        // Taken after the change, so the comparison below is with the altered file and shows only
        // what the service did to it.
        auto before = bytes_if_present(database_in(data));
        std::vector<std::string> args{"--data-dir", data.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        std::string output;
        EXPECT_EQ(run_as_service_user(args, &output), row.status) << row.what << ": " << output;
        EXPECT_NE(output.find(row.said), std::string::npos) << row.what << ": " << output;
        // A refusal must be a single line that starts with the service's name, and must leave the
        // database as it was: damaged bytes stay for a later rescue, and a deleted file stays
        // absent.
        if (row.status == 1) {
            EXPECT_EQ(output.rfind("glimmerfen-service: ", 0), 0u) << row.what;
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << row.what;
            EXPECT_EQ(bytes_if_present(database_in(data)), before) << row.what << " was changed";
        }
    }
}

// The mask keeps all twelve permission bits, so the octal comparisons would also notice a stray
// set-user-id or sticky bit.
int mode_of(const std::filesystem::path& path) {
    return static_cast<int>(std::filesystem::status(path).permissions() &
                            std::filesystem::perms::all);
}

// The database holds password hashes, addresses and saves.
TEST(LifecycleTest, KeepsItsDataFromOtherUsersOfTheMachine) {
    if (testing_postgres()) {
        GTEST_SKIP() << "the data folder's own database file";
    }
    temp_dir dir;
    auto data = dir.path() / "data";
    auto expect_private = [&](const std::string& when) {
        EXPECT_EQ(mode_of(data), 0700) << when;
        EXPECT_EQ(mode_of(data / "glimmerfen.db"), 0600) << when;
        EXPECT_EQ(mode_of(data / "outbox"), 0700) << when;
    };
    {
        service_process service(data);
        create_player(service, WREN);
        expect_private("while serving");
        // The write-ahead log is gone after a clean stop, so its mode can be checked only while
        // the service runs.
        EXPECT_EQ(mode_of(data / "glimmerfen.db-wal"), 0600);
        for (const auto& mail : std::filesystem::directory_iterator(data / "outbox")) {
            EXPECT_EQ(mode_of(mail.path()), 0600) << mail.path();
        }
        ASSERT_EQ(service.stop(), 0);
    }
    // As an older service left them.
    std::filesystem::permissions(data, static_cast<std::filesystem::perms>(0755));
    // Both modes are loosened after the stop, so the check that follows shows that a start
    // tightens files it finds, not just those it creates.
    std::filesystem::permissions(data / "glimmerfen.db", static_cast<std::filesystem::perms>(0644));
    service_process restarted(data);
    expect_private("after a restart");

    // A folder shared with other programs keeps its mode; the service's own files are private.
    auto shared = dir.path() / "shared";
    // The foreign subfolder is what makes this folder a shared one when the service first sees it.
    std::filesystem::create_directories(shared / "other-program");
    std::filesystem::permissions(shared, static_cast<std::filesystem::perms>(0755));
    service_process beside_others(shared);
    EXPECT_EQ(mode_of(shared), 0755);
    EXPECT_EQ(mode_of(shared / "glimmerfen.db"), 0600);

    auto seeded = dir.path() / "seeded";
    // The seeding command creates a database without the service ever listening, so its files need
    // the same check.
    ASSERT_EQ(
        run_service_command({"seed-leaderboard", "--data-dir", seeded.string(), "--players", "3"}),
        0);
    EXPECT_EQ(mode_of(seeded), 0700);
    EXPECT_EQ(mode_of(seeded / "glimmerfen.db"), 0600);
}

// A TCP connection to the service from `source`, one of the many loopback addresses, so that
// it counts as another client than the player's 127.0.0.1.
int connect_from(const std::string& source, int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send_text(int fd, const std::string& text) {
    // Without this flag, writing to a connection that the service has already closed would raise
    // SIGPIPE and end the whole test program.
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// True once the service has closed its side (whatever it said first), false at the deadline.
bool closed_by_service(int fd, std::chrono::steady_clock::time_point deadline) {
    char scratch[512];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        // A negative timeout would make poll wait forever, so time already past counts as 0. Each
        // descriptor is then still looked at once, even when earlier ones used up a shared
        // deadline.
        if (poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) {
            return false;
        }
        // Zero is an orderly close and a negative result a reset; both mean the service let go.
        // Anything else is read and thrown away before waiting again.
        if (recv(fd, scratch, sizeof scratch, 0) <= 0) {
            return true;
        }
    }
}

// Sends a request on a raw connection and reads its whole answer, which leaves it open.
bool answered_on(int fd) {
    send_text(fd, "GET /prod/nothing-here HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answer;
    char scratch[512];
    pollfd watched{fd, POLLIN, 0};
    // The error answer is a JSON object ending in a string, so a quote and a brace mark its end.
    // Reading it whole matters, because leftover bytes would reach a later check on the same
    // connection.
    while (answer.find("\"}") == std::string::npos && poll(&watched, 1, 5000) > 0) {
        auto got = recv(fd, scratch, sizeof scratch, 0);
        if (got <= 0) {
            return false;
        }
        answer.append(scratch, static_cast<std::size_t>(got));
    }
    return answer.rfind("HTTP/1.1 404", 0) == 0 && answer.find("Keep-Alive") != std::string::npos;
}

// A player's call, answered within a second while others hold the service's connections.
void expect_prompt_answer(const service_process& service, const std::string& when) {
    auto client = service.client();
    // Longer than the one second allowed, so that a slow answer is reported with its time and not
    // as a missing one.
    client.set_read_timeout(5);
    auto started = std::chrono::steady_clock::now();
    auto result = client.Get("/prod/nothing-here");
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result) << "no answer " << when;
    EXPECT_EQ(result->status, 404) << when;
    EXPECT_LT(took, std::chrono::seconds(1)) << when;
}

TEST(LifecycleTest, SlowAndIdleConnectionsDoNotStallPlayersAndAreDropped) {
    temp_dir dir;
    service_process service(dir.path() / "data");
    std::vector<int> trickling;
    std::vector<int> silent;
    // This makes 200 connections, each from an address of its own, so a limit per address does not
    // come into play.
    for (int i = 2; i < 102; ++i) {
        trickling.push_back(connect_from("127.0.0." + std::to_string(i), service.port()));
        silent.push_back(connect_from("127.0.1." + std::to_string(i), service.port()));
        ASSERT_GE(trickling.back(), 0);
        ASSERT_GE(silent.back(), 0);
        // No blank line follows, so the service keeps waiting for the rest of the headers. The
        // silent connections send nothing at all.
        send_text(trickling.back(), "GET /prod/nothing-here HTTP/1.1\r\n");
    }
    auto started = std::chrono::steady_clock::now();
    // Each round adds a header line but never ends the headers, so the requests are still
    // unfinished while the player's call is timed.
    for (int round = 0; round < 4; ++round) {
        for (int fd : trickling) {
            send_text(fd, "X-Slow: " + std::to_string(round) + "\r\n");
        }
        expect_prompt_answer(service, "in round " + std::to_string(round));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Headers get a few seconds in all, and a connection a few seconds to start its request.
    auto deadline = started + std::chrono::seconds(10);
    int still_open = 0;
    for (int fd : trickling) {
        still_open += closed_by_service(fd, deadline) ? 0 : 1;
        close(fd);
    }
    for (int fd : silent) {
        still_open += closed_by_service(fd, deadline) ? 0 : 1;
        close(fd);
    }
    EXPECT_EQ(still_open, 0) << "connections the service kept open for 10 seconds";
}

TEST(LifecycleTest, OneAddressGetsOnlyItsShareOfConnections) {
    temp_dir dir;
    service_process service(dir.path() / "data", {"--max-connections-per-address", "4"});
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(connect_from("127.0.0.9", service.port()));
        // Waiting for each answer makes sure that the connection has been taken up and counted
        // before the next one is opened.
        ASSERT_TRUE(answered_on(held.back())) << "connection " << i + 1 << " is served";
    }
    int over = connect_from("127.0.0.9", service.port());
    ASSERT_GE(over, 0);
    auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    EXPECT_TRUE(closed_by_service(over, soon)) << "the fifth connection is closed at once";
    // The four checks share 200 milliseconds. Their answers were read above, so a connection that
    // stays open has nothing more to deliver and runs into the deadline.
    auto shortly = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (int fd : held) {
        EXPECT_FALSE(closed_by_service(fd, shortly)) << "the first four stay open";
    }
    expect_prompt_answer(service, "from another address");
    close(over);
    for (int fd : held) {
        close(fd);
    }
}

TEST(LifecycleTest, APortInUseIsAFailureNotAHang) {
    temp_dir dir;
    // The two services get separate data folders, so the port is the only thing they compete for.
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
