/*
 * Runs the child program with posix_spawn and tracks it by its process id. wait_for_exit, ended
 * and stop each collect the exit with waitpid and then set the stored id to -1, which the others
 * read as "already over". An exit can be collected once, so whichever method sees it first is the
 * one that learns the status. The helpers at the end cover temporary folders and program files.
 */
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "online/child_process.h"

extern char** environ;

namespace glimmerfen {

// A positive pid is a child not yet collected. Once collected, its number may be given to another
// process, so it must not be signalled or waited for again.
struct ChildProcess::native {
    pid_t pid = -1;
};

namespace {

// A child that calls exit(3) gives "exit status 3"; one ended by SIGKILL gives "signal 9".
std::string exit_description(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // Borrows the strings' own storage, which stays valid because arguments outlives the spawn
        // call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    auto process = std::make_unique<native>();
    // The program path is used as given, with no PATH search, and arguments must not be empty. The
    // error is the return value, not errno.
    int error = ::posix_spawn(&process->pid, arguments.front().c_str(), nullptr, nullptr,
                              argv.data(), environ);
    if (error != 0) {
        throw std::runtime_error("Could not start the game service " + arguments.front() + ": " +
                                 std::strerror(error));
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(process)));
}

ChildProcess::ChildProcess(std::unique_ptr<native> process) : process_(std::move(process)) {}

ChildProcess::~ChildProcess() {
    stop(std::chrono::seconds(5));
}

int ChildProcess::wait_for_exit() {
    int status = 0;
    if (process_->pid <= 0 || ::waitpid(process_->pid, &status, 0) != process_->pid) {
        return -1;
    }
    process_->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> ChildProcess::ended() {
    if (process_->pid <= 0) {
        return "exit status unknown";
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 at once while the child runs.
    if (::waitpid(process_->pid, &status, WNOHANG) != process_->pid) {
        return std::nullopt;
    }
    process_->pid = -1;
    return exit_description(status);
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    pid_t pid = process_->pid;
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    pid_t done = 0;
    // Polls about every 20 ms, so a child that ends early cuts the wait short. An error from
    // waitpid (-1) also leaves the loop, and then no SIGKILL is sent.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at the deadline. SIGKILL cannot be caught or ignored, so this wait needs no
    // time limit.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    process_->pid = -1;
}

pid_t ChildProcess::pid() const {
    return process_->pid;
}

pid_t own_process_id() {
    return ::getpid();
}

std::filesystem::path make_private_temporary_folder(const std::string& prefix) {
    // mkdtemp writes the chosen name over the six X characters in place, so pattern must be a
    // modifiable string; the folder is created with access for its owner alone.
    auto pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("Could not make a folder for the game service: ") +
                                 std::strerror(errno));
    }
    return pattern;
}

std::filesystem::path program_file_name(const std::string& name) {
    return name;
}

bool is_program(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace glimmerfen
