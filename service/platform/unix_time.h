#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace glimmerfen::service {

// Seconds since the Unix epoch; services take it as a function so that a test can move time.
using unix_clock = std::function<std::int64_t()>;

inline std::int64_t system_unix_time() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace glimmerfen::service
