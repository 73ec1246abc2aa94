#pragma once

#include <optional>
#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// Every call the game makes to its own service waits this long at most.
inline constexpr long GAME_SERVICE_TIMEOUT_MS = 10'000;

struct ServiceReply {
    long status = 0;
    std::string body;
};

// The game service at one address, as the login, the cloud save and the gifts reach it: one
// time-out, the session's token when one is given, and, for a traced call, its method and address,
// its data, and its status or failure in the trace file. The token is never traced, and neither
// is a login call (its data holds the password).
class GameServiceClient {
  public:
    explicit GameServiceClient(std::string base_url);

    enum class Trace { off, on };

    // Any status is a reply; a call that gets none throws HttpError (after tracing it). A POST
    // without data sends an empty object.
    ServiceReply call(const std::string& method, const std::string& path,
                      const std::optional<Json>& data, const std::string& bearer_token,
                      Trace trace) const;

    std::string url_of(const std::string& path) const;

  private:
    std::string base_url_;
};

// The JSON object a reply carries; throws (the parser's error, or "the reply is not a JSON
// object") for anything else.
Json reply_object(const std::string& body);

}  // namespace glimmerfen
