#include "audio/rpc_guard.h"

#include <windows.h>
// After windows.h.
#include <excpt.h>
#include <rpc.h>

#include <cstdlib>

extern "C" {

// The memory widl's stubs ask for, here for the game's client stub and the tests' server stub.
void* __RPC_USER midl_user_allocate(SIZE_T size) {
    return std::malloc(size);
}
void __RPC_USER midl_user_free(void* memory) {
    std::free(memory);
}

// Takes the exceptions the RPC runtime raises for a failed call, whose codes are Win32 error
// numbers; passes on every other one (an access violation is a fault to report, not a failure
// of the screen reader).
LONG glimmerfen_rpc_failure_filter(EXCEPTION_POINTERS* pointers, void*) {
    return pointers->ExceptionRecord->ExceptionCode < 0x10000 ? EXCEPTION_EXECUTE_HANDLER
                                                              : EXCEPTION_CONTINUE_SEARCH;
}

// mingw-w64's own structured exception guard: an exception the filter takes unwinds to the end
// of the guarded call. Its labels are fixed, so it may appear once in this file only; the result
// lives in memory, where the unwinding leaves it as it was.
// clang-format off
__attribute__((noinline)) static long run_guarded(long (*call)(void*), void* context,
                                                  long failed) {
    volatile long result = failed;
    __try1(glimmerfen_rpc_failure_filter)
    result = call(context);
    __except1
    return result;
}
// clang-format on
}

namespace glimmerfen::audio {

long guarded_rpc_call(long (*call)(void* context), void* context, long failed) {
    return run_guarded(call, context, failed);
}

}  // namespace glimmerfen::audio
