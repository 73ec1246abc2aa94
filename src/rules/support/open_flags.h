#pragma once

#include <fcntl.h>

namespace glimmerfen {

// Files the game opens are not handed on to the programs it starts (its own service, the update
// script). Windows has no close-on-exec: its form is "not inherited", and files are opened in
// binary mode there so that text is written as given.
#ifdef _WIN32
inline constexpr int NOT_INHERITED = O_NOINHERIT | O_BINARY;
#else
inline constexpr int NOT_INHERITED = O_CLOEXEC;
#endif

}  // namespace glimmerfen
