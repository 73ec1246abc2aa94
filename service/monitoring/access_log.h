#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace glimmerfen::service {

// One answered request as the access log tells it: labels only (see request_labels.h), never a
// path, query string, header or body, so no token, password, code or address can reach the file.
struct access_entry {
    std::chrono::system_clock::time_point time;
    std::string method;
    std::string route;
    int status = 0;
    std::chrono::nanoseconds duration{0};
    std::uint64_t bytes_sent = 0;
};

// {"time":"2026-01-31T12:00:00.123Z","method":"POST","route":"/prod/save","status":200,
//  "duration_ms":1.25,"bytes":16} and a newline.
std::string access_line(const access_entry& entry);

// JSON lines appended to a file that only the service's user may read. Each line goes out in one
// write under a short lock, so request threads wait for each other only that long, and the file
// can be rotated by copying and truncating it (logrotate's copytruncate).
class access_log {
  public:
    // Throws std::runtime_error with the reason when the file cannot be opened for appending.
    explicit access_log(const std::string& path);
    ~access_log();
    access_log(const access_log&) = delete;
    access_log& operator=(const access_log&) = delete;

    // A line that cannot be written is reported on standard error once, and the service goes on.
    void write(const access_entry& entry);

  private:
    std::string path_;
    int fd_ = -1;
    std::mutex mutex_;
    bool failure_reported_ = false;
};

}  // namespace glimmerfen::service
