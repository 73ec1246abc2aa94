#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace glimmerfen::service {

// One part the service needs in order to serve: the database, or the Redis server of a shared
// leaderboard. `check` returns when the part answered and throws with the reason when not.
struct readiness_part {
    std::string name;
    std::function<void()> check;
};

struct part_readiness {
    std::string name;
    bool ready = false;
    // Why not, when not ready.
    std::string reason;
};

// Asks every part at once, each on a thread of its own, and answers within `patience` however
// long a part takes: one that has not answered by then counts as not ready. A check still
// running from an earlier question is waited for rather than started again, so a hanging
// database never piles up threads. A part that turns unready, or ready again, is reported on
// standard error with the reason, once per change rather than at every question.
class readiness_probe {
  public:
    readiness_probe(std::vector<readiness_part> parts, std::chrono::milliseconds patience);
    // Waits for checks still running; the parts' own timeouts bound them.
    ~readiness_probe();
    readiness_probe(const readiness_probe&) = delete;
    readiness_probe& operator=(const readiness_probe&) = delete;

    std::vector<part_readiness> check();

  private:
    struct part_state {
        readiness_part part;
        std::thread worker;
        bool running = false;
        std::uint64_t finished = 0;
        std::optional<std::string> failure;
        bool reported_ready = true;
    };

    // Answers the number of the run whose result the caller waits for.
    std::uint64_t start(part_state& state);
    void run(part_state& state);
    static void report_change(part_state& state, const part_readiness& now);

    std::vector<std::unique_ptr<part_state>> states_;
    std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable done_;
};

}  // namespace glimmerfen::service
