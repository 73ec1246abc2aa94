#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerfen::service {

// Holds the requests to stop (SIGINT and SIGTERM; on Windows a console's Ctrl+C or close, and
// the stop event the game sets) from the moment it is made, so that they are taken calmly by
// wait_for_stop instead of ending the process mid-write. Made before any thread starts: on POSIX
// systems every later thread inherits the blocked signals.
class stop_signals {
  public:
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    struct held;
    held& state() const { return *held_; }

  private:
    std::unique_ptr<held> held_;
};

enum class stop_reason { signal, parent_gone, server_ended };

// Returns when a stop request arrives, when the parent process is gone (checked every second),
// or when `server_ended` becomes true. Runs `every_second`, if given, between the checks.
stop_reason wait_for_stop(const stop_signals& signals, std::optional<pid_t> parent,
                          const std::function<bool()>& server_ended,
                          const std::function<void()>& every_second = {});

// The name of the event that asks the service of process `pid` to stop on Windows, where there
// is no SIGTERM. The game sets it (online/child_process_windows.cpp spells the same name).
inline std::wstring stop_event_name(pid_t pid) {
    return L"Local\\glimmerfen-service-stop-" + std::to_wstring(pid);
}

}  // namespace glimmerfen::service
