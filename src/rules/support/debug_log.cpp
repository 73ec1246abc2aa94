/*
 * Sends each kind of diagnostic line to its own file through one helper, which works out the
 * folder afresh for every write. Only debug_log adds a timestamp and reports a failed write; the
 * other functions ignore the outcome.
 */
#include "rules/support/debug_log.h"

#include <ctime>
#include <iostream>

#include "rules/support/paths.h"
#include "rules/support/trace_file.h"

namespace glimmerfen {

namespace {

constexpr const char* DEBUG_LOG_FILE = "debug.log";
constexpr const char* BUBBLE_RATE_TRACE_FILE = "bps_debug.log";
constexpr const char* LIBRARY_TRACE_FILE = "library_debug.txt";
constexpr const char* VISUAL_TRACE_FILE = "visual_debug.txt";
constexpr const char* SERVICE_TRACE_FILE = "cloud_save_debug.log";

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills a struct of the caller's own, so threads logging at once do not share the static
    // buffer of plain localtime.
    localtime_r(&now, &local);
    char buffer[32];
    // A four-digit year makes 19 characters plus the closing null, which fits the 32.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// The file names above are the files' own; the folder they go to is the installation's.
bool write_trace(std::string_view name, std::string_view line, std::string* error = nullptr) {
    return write_trace_line(trace_file_path(name).string(), line, error);
}

}  // namespace

void debug_log(std::string_view message) {
    std::string line = '[' + local_timestamp() + "] ";
    line.append(message);
    // The error goes to the console, since logging it through debug_log would recurse on the same
    // failing file.
    if (std::string error; !write_trace(DEBUG_LOG_FILE, line, &error)) {
        std::cout << "Debug log error: " << error << std::endl;
    }
}

void trace_bubble_rate(std::string_view line) {
    write_trace(BUBBLE_RATE_TRACE_FILE, line);
}

void trace_library(std::string_view line) {
    write_trace(LIBRARY_TRACE_FILE, line);
}

void trace_visuals(std::string_view line) {
    write_trace(VISUAL_TRACE_FILE, line);
}

void trace_service_call(std::string_view line) {
    write_trace(SERVICE_TRACE_FILE, line);
}

void append_trace_line(const std::string& file_name, std::string_view line) {
    write_trace(file_name, line);
}

}  // namespace glimmerfen
