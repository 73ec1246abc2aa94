#pragma once

#include <sys/types.h>

namespace glimmerfen::test {

// True once the process has ended (or never was): how the tests see a service go.
bool process_is_gone(pid_t pid);

}  // namespace glimmerfen::test
