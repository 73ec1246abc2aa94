/*
 * Routes time readings and pauses through one replaceable Clock shared by the whole process, with
 * the system clock in place until another is installed. Date formatting works only from the
 * instant it is given.
 */
#include "rules/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace glimmerfen {

namespace {

class SystemClock : public Clock {
  public:
    double now_seconds() override {
        auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since_epoch).count();
    }
    void pause(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

std::unique_ptr<Clock>& installed_clock() {
    static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    return clock;
}

}  // namespace

// Passing null puts the system clock back. After the swap `clock` holds the previous one, which
// the caller now owns and can reinstall later. No lock is taken, so other threads must not be
// using the clock meanwhile.
std::unique_ptr<Clock> install_clock(std::unique_ptr<Clock> clock) {
    if (!clock) {
        clock = std::make_unique<SystemClock>();
    }
    installed_clock().swap(clock);
    return clock;
}

double now_seconds() {
    return installed_clock()->now_seconds();
}
double now_ms() {
    return now_seconds() * 1000.0;
}
void pause(double seconds) {
    installed_clock()->pause(seconds);
}

std::string local_date_text(double seconds_since_epoch) {
    // Rounds down rather than towards zero, so -0.5 becomes -1 and stays before the epoch.
    std::time_t instant = static_cast<std::time_t>(std::floor(seconds_since_epoch));
    std::tm local{};
    localtime_r(&instant, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

}  // namespace glimmerfen
