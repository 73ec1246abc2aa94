// Starts a program and prints the seconds until its first top-level window is mapped on the X
// display, then ends the program (and what it started) and waits for it. The window is seen the
// moment the X server maps it: the watcher listens for map events on the root window instead of
// polling, so the figure carries no polling step.
//
//   first_window [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    double timeout_seconds = 30.0;
    std::vector<char*> command;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        if (std::strcmp(argv[at], "--timeout") == 0 && at + 1 < argc) {
            arguments.timeout_seconds = std::atof(argv[++at]);
        } else {
            return false;
        }
    }
    for (++at; at < argc; ++at) {
        arguments.command.push_back(argv[at]);
    }
    arguments.command.push_back(nullptr);
    return arguments.command.size() > 1;
}

// The program leads a process group of its own, so that whatever it starts ends with it. Its
// output goes nowhere: the watcher's own is the figure.
pid_t start(const std::vector<char*>& command) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        execvp(command[0], command.data());
        std::perror(command[0]);
        _exit(127);
    }
    return pid;
}

// Waits for a MapNotify of a window that is not override-redirect (menus and tooltips are);
// false when the time runs out or the program ends first.
bool wait_for_map(Display* display, pid_t pid, Clock::time_point deadline) {
    const int connection = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                return true;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return false;
        }
        // Wakes for X events, and every 10 ms to notice a program that ended.
        auto step = std::min<Clock::duration>(left, std::chrono::milliseconds(10));
        timeval wait{0, static_cast<suseconds_t>(
                            std::chrono::duration_cast<std::chrono::microseconds>(step).count())};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        select(connection + 1, &readable, nullptr, nullptr, &wait);
    }
}

void end_group(pid_t pid) {
    kill(-pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, nullptr, WNOHANG) != pid) {
        if (Clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        usleep(10'000);
    }
    // The program's children (the game's own service) end with the group, not with the leader.
    for (int tries = 0; tries < 500 && kill(-pid, 0) == 0; ++tries) {
        usleep(10'000);
    }
    kill(-pid, SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: first_window [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_window: no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    auto started = Clock::now();
    pid_t pid = start(arguments.command);
    auto deadline = started + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(arguments.timeout_seconds));
    bool mapped = wait_for_map(display, pid, deadline);
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    end_group(pid);
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "first_window: no window from %s\n", arguments.command[0]);
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
