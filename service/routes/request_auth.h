#pragma once

#include <string>

#include <httplib.h>

#include "accounts/accounts.h"

namespace glimmerfen::service {

// The text after "Bearer " in the Authorization header, or empty.
std::string bearer_token(const httplib::Request& request);
// The account of the request's live session; otherwise a 401 http_error.
account require_session(const httplib::Request& request, account_service& accounts);
// A session may act only for its own account: a 403 http_error when `user_id` names another.
void require_owner(const account& session_account, const std::string& user_id);

}  // namespace glimmerfen::service
