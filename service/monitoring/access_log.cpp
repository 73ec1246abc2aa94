/*
 * Formats an answered request as one line of JSON and appends it to a file. write has access_line
 * build the text before taking the lock, so only the output itself is serialized; write_whole then
 * puts out the whole line or tells of failure. The descriptor stays open from the constructor to
 * the destructor, so no write may still be running when the log is destroyed.
 */
#include "monitoring/access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/file_privacy.h"

namespace glimmerfen::service {

namespace {

std::string iso_utc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rounds down before 1970 too, where a cast would round up, so the time of day is never
    // negative.
    auto day = floor<days>(time);
    year_month_day date{day};
    hh_mm_ss clock{floor<milliseconds>(time - day)};
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// Milliseconds to the microsecond: enough to compare requests, short enough to read.
double milliseconds_of(std::chrono::nanoseconds duration) {
    // The integer division drops the rest first: 1250999 ns becomes 1250 and then 1.25.
    return static_cast<double>(duration.count() / 1000) / 1000.0;
}

bool write_whole(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        // One call may take only part of the line; the next goes on from `done`. A call that a
        // signal interrupted before it wrote anything is repeated.
        auto written = ::write(fd, line.data() + done, static_cast<unsigned>(line.size() - done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string access_line(const access_entry& entry) {
    nlohmann::ordered_json line{{"time", iso_utc(entry.time)},
                                {"method", entry.method},
                                {"route", entry.route},
                                {"status", entry.status},
                                {"duration_ms", milliseconds_of(entry.duration)},
                                {"bytes", entry.bytes_sent}};
    // Without an indent the entry stays on one line, as line breaks inside strings are escaped.
    // Bytes that are not UTF-8 are replaced, where the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

access_log::access_log(const std::string& path) : path_(path) {
    // O_APPEND puts each write at the current end, so after a truncation the file grows from its
    // start again. The mode counts only when the file is created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | NOT_INHERITED, 0600);
    if (fd_ < 0) {
        throw std::runtime_error("cannot open the access log " + path + ": " +
                                 std::strerror(errno));
    }
    // A file made by hand, or by an older version, may be readable by others.
    keep_private(path);
}

access_log::~access_log() {
    ::close(fd_);
}

void access_log::write(const access_entry& entry) {
    auto line = access_line(entry);
    std::lock_guard lock(mutex_);
    if (!write_whole(fd_, line) && !failure_reported_) {
        failure_reported_ = true;
        std::cerr << "glimmerfen-service: cannot write the access log " << path_ << ": "
                  << std::strerror(errno) << std::endl;
    }
}

}  // namespace glimmerfen::service
