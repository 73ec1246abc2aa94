/*
 * Passes library trace lines to append_trace_line under one fixed file name.
 */
#include "rules/support/library_trace.h"

#include "rules/support/debug_log.h"

namespace glimmerfen {

void trace_library(std::string_view line) {
    append_trace_line("library_debug.txt", line);
}

}  // namespace glimmerfen
