/*
 * Appends lines to log files, opening and closing the file on each call. debug_log adds a local
 * timestamp and reports a failed open on standard output; append_trace_line writes the line as
 * given and skips it silently if the file cannot be opened.
 */
#include "rules/debug_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

namespace glimmerfen {

namespace {

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, unlike localtime, which returns shared storage.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace

void debug_log(std::string_view message) {
    std::ofstream file("debug.log", std::ios::app | std::ios::binary);
    if (!file) {
        std::cout << "Debug log error: " << std::strerror(errno) << std::endl;
        return;
    }
    file << '[' << local_timestamp() << "] " << message << '\n';
}

void append_trace_line(const std::string& file_name, std::string_view line) {
    std::ofstream file(file_name, std::ios::app | std::ios::binary);
    if (file) {
        file << line << '\n';
    }
}

}  // namespace glimmerfen
