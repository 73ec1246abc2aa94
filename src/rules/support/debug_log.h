#pragma once

#include <string>
#include <string_view>

// The game's diagnostic files, every one named here: debug.log for events worth a timestamp,
// bps_debug.log for the bubble rate, library_debug.txt for the library, visual_debug.txt for the
// bubbles drawn, cloud_save_debug.log for the calls to the game service. Trace files are
// a diagnostic aid: a failure to write one never stops the game. Lines are buffered and the files
// kept to a bounded size (trace_file.h). They are written to the working directory, or to the
// data folder's logs/ folder when a system package installed the game (paths.h).

namespace glimmerfen {

// Appends "[YYYY-MM-DD HH:MM:SS] message" to debug.log.
void debug_log(std::string_view message);

// Appends one line to bps_debug.log: how the bubble rate was reached.
void trace_bubble_rate(std::string_view line);

// Appends one line to library_debug.txt, the library's own trace.
void trace_library(std::string_view line);

// Appends one line to visual_debug.txt: what the bubble visuals drew.
void trace_visuals(std::string_view line);

// Appends one line to cloud_save_debug.log: the cloud save's and the gifts' calls to the game
// service, step by step.
void trace_service_call(std::string_view line);

// Appends one line to a plain trace file of that name, for the layers above the rules that keep
// traces of their own.
void append_trace_line(const std::string& file_name, std::string_view line);

}  // namespace glimmerfen
