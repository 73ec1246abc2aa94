#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

namespace glimmerfen::testing {

// A temporary folder, removed with everything in it when the object goes.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The binary under test; GLIMMERFEN_SERVICE_BINARY in the environment names another.
std::string service_binary();

// The real glimmerfen-service on a free 127.0.0.1 port, its standard output kept in a file.
// Started with --password-cost min and --parent-pid of the test unless the arguments say otherwise.
class service_process {
  public:
    service_process(std::filesystem::path data_dir, std::vector<std::string> extra_args = {});
    ~service_process();
    service_process(const service_process&) = delete;
    service_process& operator=(const service_process&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    httplib::Client client() const;

    // SIGTERM, then the exit status.
    int stop();
    // SIGKILL, as a crash or power cut would end it.
    void kill_hard();
    // The exit status if the process ends within `timeout`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

    std::string standard_output() const;
    // The newest mail written to the outbox for `email`, waiting briefly for it.
    std::string last_mail_to(const std::string& email) const;

  private:
    std::filesystem::path data_dir_;
    std::filesystem::path output_path_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs the binary to completion (for the operator commands); answers the exit status.
int run_service_command(const std::vector<std::string>& args, std::string* output = nullptr);

}  // namespace glimmerfen::testing
