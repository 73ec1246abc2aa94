/*
 * Asks the operating system, without waiting, whether a process still runs.
 */
#include "process_state.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace glimmerfen::test {

bool process_is_gone(pid_t pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        return true;
    }
    // A timeout of zero only polls.
    bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
#else
    // Signal 0 sends nothing and only checks the process id.
    return kill(pid, 0) != 0;
#endif
}

}  // namespace glimmerfen::test
