/*
 * Builds a refusal's JSON body: any status but "banned" becomes ACCOUNT_BLOCKED, and an empty
 * message is left out.
 */
#include "routes/restriction_reply.h"

namespace glimmerfen::service {

json restriction_reply(const restriction& restricted) {
    json body{{"success", false},
              {"error", restricted.status == "banned" ? "ACCOUNT_BANNED" : "ACCOUNT_BLOCKED"}};
    if (restricted.message && !restricted.message->empty()) {
        body["message"] = *restricted.message;
    }
    return body;
}

}  // namespace glimmerfen::service
