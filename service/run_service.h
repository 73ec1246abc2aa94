#pragma once

#include "options.h"

namespace glimmerfen::service {

// Serves until a stop signal, the parent's end, or a failure of the server; answers the exit
// status.
int run_service(const run_options& options);

}  // namespace glimmerfen::service
