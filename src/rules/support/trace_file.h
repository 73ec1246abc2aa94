#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glimmerfen {

// A game left running for days writes trace lines many times a second: each trace file stays
// open with its lines buffered, and one that would grow past this size is moved to
// "<name>.1" (replacing an older one) before writing goes on in a fresh file.
inline constexpr std::uintmax_t TRACE_FILE_LIMIT = 50'000'000;

// Appends `line` and a newline to the trace file `file_name` (relative names follow the working
// directory at the time of the call; a missing folder is made, readable by its owner only). False,
// with the reason in `error`, when the file cannot be opened. Lines reach the disk at the latest a
// second after they were written, when a reader calls `flush_trace_files`, or when the program
// ends.
bool write_trace_line(const std::string& file_name, std::string_view line,
                      std::string* error = nullptr);

// Writes every buffered line out now.
void flush_trace_files();

}  // namespace glimmerfen
