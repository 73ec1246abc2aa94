// The HTTP library behind the service and the test peers.
#pragma once
#pragma GCC system_header

#include <httplib.h>
