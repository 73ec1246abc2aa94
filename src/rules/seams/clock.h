#pragma once

#include <memory>
#include <string>

namespace glimmerfen {

// Wall-clock time as the rules see it; tests install a clock they move by hand.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch, with a fraction.
    virtual double now_seconds() = 0;
    // Blocks the caller (or, for a manual clock, moves time on).
    virtual void pause(double seconds) = 0;
};

std::unique_ptr<Clock> install_clock(std::unique_ptr<Clock> clock);

double now_seconds();
double now_ms();
void pause(double seconds);

// The local date of an instant as "YYYY-MM-DD".
std::string local_date_text(double seconds_since_epoch);

}  // namespace glimmerfen
