#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/lifecycle_watch.h"

namespace glimmerfen::service {

struct stop_signals::held {
    sigset_t set;
    sigset_t previous;
};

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

stop_signals::stop_signals() : held_(std::make_unique<held>()) {
    sigemptyset(&held_->set);
    sigaddset(&held_->set, SIGINT);
    sigaddset(&held_->set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held_->set, &held_->previous);
}

stop_signals::~stop_signals() {
    pthread_sigmask(SIG_SETMASK, &held_->previous, nullptr);
}

stop_reason wait_for_stop(const stop_signals& signals, std::optional<pid_t> parent,
                          const std::function<bool()>& server_ended,
                          const std::function<void()>& every_second) {
    const pid_t parent_at_start = ::getppid();
    const timespec one_second{1, 0};
    for (;;) {
        if (sigtimedwait(&signals.state().set, nullptr, &one_second) > 0) {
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
