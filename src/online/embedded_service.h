#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "online/child_process.h"

namespace glimmerfen {

// A start given up before the service answered.
class ServiceStartAbandoned : public std::runtime_error {
  public:
    ServiceStartAbandoned() : std::runtime_error("The game service start was abandoned.") {}
};

// The game's own glimmerfen-service, for players who set no service URL: started on a free
// loopback port with its data in the data folder, stopped with the game. The service also ends
// by itself when the game dies (it watches the game's process id; on Windows a job object ends it
// too).
class EmbeddedService {
  public:
    struct Options {
        std::filesystem::path program;
        std::filesystem::path data_dir;
        std::vector<std::string> extra_arguments;
        double start_timeout_seconds = 10.0;
        // A start nobody waits for any more (the player closed the game while it was under way)
        // stops the service and ends with ServiceStartAbandoned.
        std::stop_token abandon{};
    };

    // Starts the service and waits until it answers; throws std::runtime_error with a readable
    // reason when it does not.
    static std::unique_ptr<EmbeddedService> start(const Options& options);

    ~EmbeddedService();
    EmbeddedService(const EmbeddedService&) = delete;
    EmbeddedService& operator=(const EmbeddedService&) = delete;

    // Asks the service to end (SIGTERM, or its stop event on Windows) and waits for it; a service
    // that lingers is killed.
    void stop();

    const std::string& url() const { return url_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    // Where this service leaves its mails: set unless it was started with a mail server.
    const std::optional<std::filesystem::path>& outbox_dir() const { return outbox_dir_; }

  private:
    EmbeddedService(std::unique_ptr<ChildProcess> process, std::filesystem::path scratch_dir,
                    std::filesystem::path data_dir, bool sends_mail);
    void wait_until_answering(double timeout_seconds, const std::stop_token& abandon);

    std::unique_ptr<ChildProcess> process_;
    std::filesystem::path scratch_dir_;
    std::filesystem::path data_dir_;
    std::string url_;
    std::optional<std::filesystem::path> outbox_dir_;
};

// glimmerfen-service among the installation's programs (beside the game's executable, or in a
// package's lib/glimmerfen), else where the build put it.
std::filesystem::path find_service_program();

}  // namespace glimmerfen
