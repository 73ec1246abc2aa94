/*
 * Supplies the rules with time through a replaceable clock, the system's by default, and formats
 * instants as local dates.
 */
#include "rules/seams/clock.h"

#include "rules/seams/seam.h"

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

Seam<Clock, SystemClock>& installed_clock() {
    static Seam<Clock, SystemClock> seam;
    return seam;
}

}  // namespace

std::unique_ptr<Clock> install_clock(std::unique_ptr<Clock> clock) {
    return installed_clock().install(std::move(clock));
}

double now_seconds() {
    return installed_clock().get().now_seconds();
}
double now_ms() {
    // Derived from now_seconds(), so an installed clock controls both units.
    return now_seconds() * 1000.0;
}
void pause(double seconds) {
    installed_clock().get().pause(seconds);
}

std::string local_date_text(double seconds_since_epoch) {
    // Rounding down matters before the epoch: -0.5 becomes -1, the last second of the previous day
    // in UTC, where a plain cast would give 0.
    std::time_t instant = static_cast<std::time_t>(std::floor(seconds_since_epoch));
    std::tm local{};
    localtime_r(&instant, &local);
    // The date takes ten characters and a terminator for four-digit years.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

}  // namespace glimmerfen
