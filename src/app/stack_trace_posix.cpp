/*
 * Lists at most 64 frames of the calling thread, one indented line each.
 */
#include "app/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>

namespace glimmerfen {

std::string stack_trace() {
    void* frames[64];
    int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string trace;
    // A null symbols array, from a failed allocation, gives an empty trace.
    for (int i = 0; symbols && i < count; ++i) {
        trace += std::string("  ") + symbols[i] + "\n";
    }
    std::free(symbols);
    return trace;
}

}  // namespace glimmerfen
