#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerfen {

// A program the game starts and ends itself (its own game service). On Windows it is started
// with CreateProcess and put in a job that ends it when the game's last handle to the job
// closes, so it cannot outlive a game that dies.
class ChildProcess {
  public:
    // arguments[0] is the program. Throws std::runtime_error with a readable reason.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for its end: its exit status, or -1 when it ended otherwise (by a signal).
    int wait_for_exit();
    // How it ended ("exit status 3"), or nothing while it runs.
    std::optional<std::string> ended();
    // Asks it to end (SIGTERM; on Windows the stop event the service watches), waits up to
    // `grace`, then ends it by force. Returns at once when it has already ended.
    void stop(std::chrono::milliseconds grace);
    pid_t pid() const;

    struct native;

  private:
    explicit ChildProcess(std::unique_ptr<native> process);
    std::unique_ptr<native> process_;
};

// This process's id, as given to the service's --parent-pid.
pid_t own_process_id();

// A fresh, private folder in the system's temporary folder.
std::filesystem::path make_private_temporary_folder(const std::string& prefix);

// `name` as the system names a program file ("name.exe" on Windows).
std::filesystem::path program_file_name(const std::string& name);

// A regular file this user may run.
bool is_program(const std::filesystem::path& path);

}  // namespace glimmerfen
