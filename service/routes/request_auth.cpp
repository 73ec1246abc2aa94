/*
 * Ties a request to an account in two steps: require_session turns the bearer token into an
 * account, and require_owner then compares that account with the one the request names. Failure
 * leaves as a thrown http_error, so a handler that carries on has passed the check.
 */
#include "routes/request_auth.h"

#include <strings.h>

#include "accounts/email_address.h"
#include "http/http_json.h"

namespace glimmerfen::service {

std::string bearer_token(const httplib::Request& request) {
    auto header = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    // "Bearer " alone is 7 characters, no longer than the scheme, and gives an empty token.
    if (header.size() <= scheme.size() ||
        strncasecmp(header.c_str(), scheme.data(), scheme.size()) != 0) {
        return {};
    }
    return trim(std::string_view(header).substr(scheme.size()));
}

account require_session(const httplib::Request& request, account_service& accounts) {
    auto token = bearer_token(request);
    auto found = token.empty() ? std::nullopt : accounts.authenticate(token);
    if (!found) {
        throw http_error(401, json{{"success", false},
                                   {"error", "UNAUTHORIZED"},
                                   {"message", "Please log in again."}});
    }
    return *found;
}

void require_owner(const account& session_account, const std::string& user_id) {
    // Only the request's side is normalised, so the session's email must already be in that form.
    if (normalise_email(user_id) != session_account.email) {
        throw http_error(403, json{{"success", false},
                                   {"error", "FORBIDDEN"},
                                   {"message", "This session belongs to another player."}});
    }
}

}  // namespace glimmerfen::service
