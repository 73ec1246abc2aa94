#include "lifecycle_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace glimmerfen::service {

namespace {

// Gone when the process no longer exists, or when it was our parent and we were handed to
// another (a parent that died but was not reaped yet still answers kill()).
bool parent_gone(pid_t parent, pid_t parent_at_start) {
    if (::kill(parent, 0) != 0 && errno == ESRCH) {
        return true;
    }
    return parent == parent_at_start && ::getppid() != parent_at_start;
}

}  // namespace

stop_signals::stop_signals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
}

stop_signals::~stop_signals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

stop_reason wait_for_stop(const stop_signals& signals, std::optional<pid_t> parent,
                          const std::function<bool()>& server_ended,
                          const std::function<void()>& every_second) {
    const pid_t parent_at_start = ::getppid();
    const timespec one_second{1, 0};
    for (;;) {
        if (sigtimedwait(&signals.set(), nullptr, &one_second) > 0) {
            return stop_reason::signal;
        }
        if (parent && parent_gone(*parent, parent_at_start)) {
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
