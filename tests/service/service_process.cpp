/*
 * Runs the service binary as a child process for tests that need the real program. The constructor
 * spawns it with its output going to a file, then polls until the service has written its port
 * file; clients connect to that port, and mails are found by searching the output file. The class
 * reaps its child only in wait_for_exit, which then sets pid_ to -1, so the destructor kills only
 * a child not yet reaped. run_service_command is the one-shot counterpart: it waits for the
 * command to end and hands back its output.
 */
#include "service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_backend.h"

extern char** environ;

namespace glimmerfen::testing {

namespace {

constexpr auto START_TIMEOUT = std::chrono::seconds(20);

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& output) {
    // The pointers borrow the strings in args, which must stay unchanged until posix_spawn
    // returns. The list has to end with a null pointer, and argv[0] is used as a path, without a
    // search through PATH.
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: standard output is opened on the file first,
    // so standard error, duplicated from it, lands in the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

// Follows the shell's convention, so one int tells both endings apart: exit(3) gives 3, death by
// SIGKILL (9) gives 137.
int exit_code(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}

}  // namespace

temp_dir::temp_dir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "glimmerfen-service-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

temp_dir::~temp_dir() {
    // The overload with an error code does not throw on a failed removal, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string service_binary() {
    // Lets a benchmark measure another build (an earlier version) with the same client.
    if (const char* chosen = std::getenv("GLIMMERFEN_SERVICE_BINARY")) {
        return chosen;
    }
    return GLIMMERFEN_SERVICE_BINARY;
}

service_process::service_process(std::filesystem::path data_dir, std::vector<std::string> extra)
    : data_dir_(std::move(data_dir)) {
    std::filesystem::create_directories(data_dir_);
    auto port_file = data_dir_ / "port";
    // A port file left by an earlier service on this folder would end the wait below at once, with
    // the old port.
    std::filesystem::remove(port_file);
    // The start time and this object's address go into the name, so that a restart on the same
    // folder does not normally overwrite what the earlier service printed.
    output_path_ = data_dir_ / ("service-" + std::to_string(::time(nullptr)) + "-" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".out");
    std::vector<std::string> args{service_binary(),  "--port",           "0",
                                  "--port-file",     port_file.string(), "--data-dir",
                                  data_dir_.string()};
    // Compares whole arguments: a default is held back only when the flag is an element of its
    // own, as in {"--password-cost", "3"}.
    auto given = [&extra](const char* flag) {
        return std::find(extra.begin(), extra.end(), flag) != extra.end();
    };
    if (!given("--password-cost")) {
        args.insert(args.end(), {"--password-cost", "min"});
    }
    // A test that crashes leaves no service behind.
    if (!given("--parent-pid")) {
        args.insert(args.end(), {"--parent-pid", std::to_string(::getpid())});
    }
    if (!given("--database")) {
        auto backend = backend_args(data_dir_);
        args.insert(args.end(), backend.begin(), backend.end());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = spawn(args, output_path_);
    auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (!std::filesystem::exists(port_file)) {
        // A zero timeout checks the child once, so a service that exits at startup is reported
        // right away instead of after the full START_TIMEOUT.
        if (wait_for_exit(std::chrono::milliseconds(0)) ||
            std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("glimmerfen-service did not start:\n" + standard_output());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    port_ = std::stoi(read_file(port_file));
}

service_process::~service_process() {
    // After reaping, pid_ is -1, and kill(-1, ...) would signal every process this user may
    // signal, hence the check.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait_for_exit(std::chrono::seconds(10));
    }
}

httplib::Client service_process::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(20);
    client.set_tcp_nodelay(true);
    return client;
}

int service_process::stop() {
    ::kill(pid_, SIGTERM);
    auto status = wait_for_exit(std::chrono::seconds(20));
    if (!status) {
        throw std::runtime_error("glimmerfen-service did not stop on SIGTERM");
    }
    return *status;
}

void service_process::kill_hard() {
    ::kill(pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(20));
}

std::optional<int> service_process::wait_for_exit(std::chrono::milliseconds timeout) {
    // A child already reaped has no status left to give, so the exit status is answered once and
    // later calls get nullopt.
    if (pid_ <= 0) {
        return std::nullopt;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs. Once it is reaped the system may reuse its
        // number, so pid_ must be forgotten here.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return exit_code(status);
        }
        // Tested after waitpid, so even a timeout of zero looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string service_process::standard_output() const {
    return read_file(output_path_);
}

std::string service_process::last_mail_to(const std::string& email) const {
    const std::string marker = "Mail to " + email + " written to ";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto output = standard_output();
        // Searching from the end finds the latest line for this address when several mails were
        // sent. The rest of that line is the path of the mail file.
        auto at = output.rfind(marker);
        if (at != std::string::npos) {
            auto start = at + marker.size();
            auto end = output.find('\n', start);
            return read_file(output.substr(start, end - start));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("no mail to " + email + " in:\n" + output);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int run_service_command(const std::vector<std::string>& args, std::string* output) {
    temp_dir scratch;
    auto output_path = scratch.path() / "command.out";
    std::vector<std::string> full{service_binary()};
    full.insert(full.end(), args.begin(), args.end());
    // An operator command on a data folder works on that folder's database, whichever it is.
    auto data_dir = std::find(args.begin(), args.end(), "--data-dir");
    // With "--data-dir" as the last argument there is no folder to read after it, so the iterator
    // must be checked before it is followed.
    if (data_dir != args.end() && data_dir + 1 != args.end() &&
        std::find(args.begin(), args.end(), "--database") == args.end()) {
        auto backend = backend_args(*(data_dir + 1));
        full.insert(full.end(), backend.begin(), backend.end());
    }
    pid_t pid = spawn(full, output_path);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output) {
        *output = read_file(output_path);
    }
    return exit_code(status);
}

}  // namespace glimmerfen::testing
