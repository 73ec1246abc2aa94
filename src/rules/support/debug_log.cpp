#include "rules/support/debug_log.h"

#include <ctime>
#include <iostream>

#include "rules/support/trace_file.h"

namespace glimmerfen {

namespace {

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace

void debug_log(std::string_view message) {
    std::string line = '[' + local_timestamp() + "] ";
    line.append(message);
    if (std::string error; !write_trace_line("debug.log", line, &error)) {
        std::cout << "Debug log error: " << error << std::endl;
    }
}

void append_trace_line(const std::string& file_name, std::string_view line) {
    write_trace_line(file_name, line);
}

}  // namespace glimmerfen
