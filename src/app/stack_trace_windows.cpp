#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/stack_trace.h"

namespace glimmerfen {

namespace {

// A shipped build carries no symbols: module and offset are what a developer can map back with
// the build's own map or debug files.
std::string frame_text(void* address) {
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module)) {
        GetModuleFileNameA(module, name, MAX_PATH);
    }
    const char* base = std::strrchr(name, '\\');
    char line[MAX_PATH + 64];
    std::snprintf(line, sizeof line, "  %s+0x%llx\n", base ? base + 1 : name,
                  static_cast<unsigned long long>(reinterpret_cast<char*>(address) -
                                                  reinterpret_cast<char*>(module)));
    return line;
}

}  // namespace

std::string stack_trace() {
    void* frames[64];
    USHORT count = CaptureStackBackTrace(0, 64, frames, nullptr);
    std::string trace;
    for (USHORT i = 0; i < count; ++i) {
        trace += frame_text(frames[i]);
    }
    return trace;
}

}  // namespace glimmerfen
