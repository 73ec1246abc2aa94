#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen::service {

// A wait as a player reads it: "1 second", "45 seconds", "2 minutes" (whole minutes, rounded up,
// from a minute on, so that a player who waits that long is never early).
std::string wait_text(std::int64_t seconds);

}  // namespace glimmerfen::service
