#include <windows.h>

#include <atomic>

#include "platform/lifecycle_watch.h"

namespace glimmerfen::service {

namespace {

// The console handler runs on a thread of its own; it only sets the event the watch waits on.
std::atomic<HANDLE> console_stop{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (HANDLE stop = console_stop.load()) {
                SetEvent(stop);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

class handle_owner {
  public:
    explicit handle_owner(HANDLE handle) : handle_(handle) {}
    ~handle_owner() {
        if (handle_) {
            CloseHandle(handle_);
        }
    }
    handle_owner(const handle_owner&) = delete;
    handle_owner& operator=(const handle_owner&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

struct stop_signals::held {
    // Set by the console handler and, through its name, by the game that started the service.
    HANDLE stop = nullptr;
};

stop_signals::stop_signals() : held_(std::make_unique<held>()) {
    held_->stop = CreateEventW(nullptr, TRUE, FALSE,
                               stop_event_name(static_cast<pid_t>(GetCurrentProcessId())).c_str());
    console_stop.store(held_->stop);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

stop_signals::~stop_signals() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    console_stop.store(nullptr);
    if (held_->stop) {
        CloseHandle(held_->stop);
    }
}

// The parent is watched through a handle taken at the start, so a later process that happens to
// get the same id is never mistaken for it; a parent gone before that counts as gone at once.
stop_reason wait_for_stop(const stop_signals& signals, std::optional<pid_t> parent,
                          const std::function<bool()>& server_ended,
                          const std::function<void()>& every_second) {
    handle_owner parent_process(
        parent ? OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(*parent)) : nullptr);
    if (parent && !parent_process.get()) {
        return stop_reason::parent_gone;
    }
    HANDLE watched[2] = {signals.state().stop, parent_process.get()};
    const DWORD count = parent ? 2 : 1;
    for (;;) {
        DWORD woken = WaitForMultipleObjects(count, watched, FALSE, 1000);
        if (woken == WAIT_OBJECT_0) {
            return stop_reason::signal;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            return stop_reason::parent_gone;
        }
        if (server_ended()) {
            return stop_reason::server_ended;
        }
        if (every_second) {
            every_second();
        }
    }
}

}  // namespace glimmerfen::service
