#pragma once

#include "http/http_json.h"
#include "storage/storage.h"

namespace glimmerfen::service {

// {"success": false, "error": "ACCOUNT_BANNED" or "ACCOUNT_BLOCKED", "message": the operator's
// reason when one was given}; the game shows the message and stops.
json restriction_reply(const restriction& restricted);

}  // namespace glimmerfen::service
