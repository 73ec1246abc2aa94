/*
 * Words a wait for reading; adding 59 before dividing turns 61 seconds into 2 minutes, 60 into 1.
 */
#include "accounts/wait_text.h"

namespace glimmerfen::service {

std::string wait_text(std::int64_t seconds) {
    if (seconds < 60) {
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    }
    auto minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace glimmerfen::service
