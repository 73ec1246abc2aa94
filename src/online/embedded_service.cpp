#include "online/embedded_service.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "online/http_client.h"
#include "online/service_settings.h"
#include "rules/record_fields.h"

extern char** environ;

namespace glimmerfen {

namespace {

constexpr const char* PROGRAM_NAME = "glimmerfen-service";
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
constexpr auto STOP_GRACE = std::chrono::seconds(5);
constexpr long PROBE_TIMEOUT_MS = 1'000;

using Clock = std::chrono::steady_clock;

bool is_executable(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path make_scratch_dir() {
    auto pattern = (std::filesystem::temp_directory_path() / "glimmerfen-service-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("Could not make a folder for the game service: ") +
                                 std::strerror(errno));
    }
    return pattern;
}

// The port the service wrote, or 0 while the file is missing or not yet complete.
int read_port(const std::filesystem::path& port_file) {
    std::ifstream file(port_file);
    std::string text;
    if (!(file >> text)) {
        return 0;
    }
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && port > 0 && port < 65536 ? port : 0;
}

// Any JSON answer counts: the probe carries no token, so the service refuses it politely.
bool answers(const std::string& url) {
    try {
        HttpRequest probe{"GET", service_url(url, "/leaderboard?userId=probe"), std::nullopt, "",
                          PROBE_TIMEOUT_MS};
        return Json::parse(send_http_request(probe).body).is_object();
    } catch (...) {
        return false;
    }
}

std::string exit_description(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int error =
        ::posix_spawn(&pid, arguments.front().c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        throw std::runtime_error("Could not start the game service " + arguments.front() + ": " +
                                 std::strerror(error));
    }
    return pid;
}

// The service writes mails to its outbox unless it is given a mail server.
bool sends_mail(const std::vector<std::string>& extra_arguments) {
    return std::any_of(extra_arguments.begin(), extra_arguments.end(), [](const std::string& each) {
        return each == "--smtp-url" || each.rfind("--smtp-url=", 0) == 0;
    });
}

}  // namespace

std::filesystem::path find_service_program() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto beside = executable.parent_path() / PROGRAM_NAME;
        if (is_executable(beside)) {
            return beside;
        }
    }
#ifdef GLIMMERFEN_SERVICE_PROGRAM
    if (is_executable(GLIMMERFEN_SERVICE_PROGRAM)) {
        return GLIMMERFEN_SERVICE_PROGRAM;
    }
#endif
    throw std::runtime_error(
        "The game service program glimmerfen-service was not found beside the game. Build it, "
        "or set GAME_SERVICE_URL to play on a running service.");
}

std::unique_ptr<EmbeddedService> EmbeddedService::start(const Options& options) {
    std::filesystem::create_directories(options.data_dir);
    auto scratch = make_scratch_dir();
    auto port_file = scratch / "port";
    std::vector<std::string> arguments = {options.program.string(),
                                          "--listen",
                                          "127.0.0.1",
                                          "--port",
                                          "0",
                                          "--port-file",
                                          port_file.string(),
                                          "--data-dir",
                                          options.data_dir.string(),
                                          "--parent-pid",
                                          std::to_string(::getpid())};
    arguments.insert(arguments.end(), options.extra_arguments.begin(),
                     options.extra_arguments.end());
    std::unique_ptr<EmbeddedService> service;
    try {
        service.reset(new EmbeddedService(spawn(arguments), scratch, options.data_dir,
                                          sends_mail(options.extra_arguments)));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        throw;
    }
    service->wait_until_answering(options.start_timeout_seconds);
    return service;
}

EmbeddedService::EmbeddedService(pid_t pid, std::filesystem::path scratch_dir,
                                 std::filesystem::path data_dir, bool sends_mail)
    : pid_(pid), scratch_dir_(std::move(scratch_dir)), data_dir_(std::move(data_dir)) {
    if (!sends_mail) {
        outbox_dir_ = data_dir_ / "outbox";
    }
}

EmbeddedService::~EmbeddedService() {
    stop();
}

void EmbeddedService::wait_until_answering(double timeout_seconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(timeout_seconds));
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            stop();
            throw std::runtime_error("The game service stopped while starting (" +
                                     exit_description(status) + ").");
        }
        if (int port = read_port(scratch_dir_ / "port"); port > 0) {
            std::string url = "http://127.0.0.1:" + std::to_string(port);
            if (answers(url)) {
                url_ = url;
                return;
            }
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    stop();
    std::ostringstream message;
    message << "The game service did not answer within " << timeout_seconds << " seconds.";
    throw std::runtime_error(message.str());
}

void EmbeddedService::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        auto deadline = Clock::now() + STOP_GRACE;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!scratch_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_dir_, ignored);
        scratch_dir_.clear();
    }
}

}  // namespace glimmerfen
