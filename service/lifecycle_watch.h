#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <optional>

namespace glimmerfen::service {

// Holds SIGINT and SIGTERM back from every thread started after it, so that they are taken
// calmly by wait_for_stop instead of ending the process mid-write.
class stop_signals {
  public:
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;
    const sigset_t& set() const { return set_; }

  private:
    sigset_t set_;
    sigset_t previous_;
};

enum class stop_reason { signal, parent_gone, server_ended };

// Returns when a stop signal arrives, when the parent process is gone (checked every second),
// or when `server_ended` becomes true. Runs `every_second`, if given, between the checks.
stop_reason wait_for_stop(const stop_signals& signals, std::optional<pid_t> parent,
                          const std::function<bool()>& server_ended,
                          const std::function<void()>& every_second = {});

}  // namespace glimmerfen::service
