#pragma once

#include <string>
#include <string_view>

namespace glimmerfen {

// Appends "[YYYY-MM-DD HH:MM:SS] message" to debug.log in the working directory.
void debug_log(std::string_view message);

// Appends one line to a plain trace file in the working directory (bps_debug.log and the like).
// Trace files are a diagnostic aid: a failure to write one never stops the game. Lines are
// buffered and the files kept to a bounded size (trace_file.h).
void append_trace_line(const std::string& file_name, std::string_view line);

}  // namespace glimmerfen
