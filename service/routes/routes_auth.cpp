/*
 * Serves registration, confirmation, login and logout as JSON over POST. Each handler reads its
 * input, lets the account service decide, and translates the answer into a status and body; the
 * rules about accounts stay in that service. Registration and login also feed the metrics. The
 * handlers keep no state of their own and share the service_context, which the server's worker
 * threads may use at the same time.
 */
#include "accounts/wait_text.h"
#include "http/http_json.h"
#include "routes/request_auth.h"
#include "routes/routes.h"

namespace glimmerfen::service {

namespace {

json reply_of(const account_reply& reply) {
    json body{{"success", reply.success}};
    // With no text the key is left out, rather than sent as an empty string.
    if (!reply.message.empty()) {
        body["message"] = reply.message;
    }
    return body;
}

login_outcome outcome_of(login_reply::kind kind) {
    switch (kind) {
        case login_reply::kind::accepted:
            return login_outcome::success;
        case login_reply::kind::unverified:
            return login_outcome::unverified;
        case login_reply::kind::throttled:
            return login_outcome::throttled;
        // Leaves the switch for the shared return below, so a refused login is counted as
        // wrong_password. Without a default label, a compiler that checks switches can point out a
        // kind added later.
        case login_reply::kind::refused:
            break;
    }
    return login_outcome::wrong_password;
}

void register_account(const httplib::Request& request, httplib::Response& response,
                      service_context& context) {
    auto body = parse_body(request);
    auto email = require_string(body, "email");
    auto password = require_string(body, "password");
    auto username = require_string(body, "username");
    auto reply = context.accounts.register_account(email, password, username);
    // Only a registration that succeeded is counted, but a declined one is still answered with
    // status 200; the client has to read "success" to tell them apart.
    if (reply.success) {
        context.metrics.registrations.add();
    }
    send_json(response, 200, reply_of(reply));
}

void confirm(const httplib::Request& request, httplib::Response& response,
             service_context& context) {
    auto body = parse_body(request);
    auto email = require_string(body, "email");
    auto code = require_string(body, "code");
    send_json(response, 200, reply_of(context.accounts.confirm(email, code)));
}

void login(const httplib::Request& request, httplib::Response& response, service_context& context) {
    auto body = parse_body(request);
    auto email = require_string(body, "email");
    auto password = require_string(body, "password");
    auto reply = context.accounts.login(email, password, request.remote_addr);
    // Counted before the switch, since its branches return early and would otherwise each need a
    // count of their own.
    context.metrics.count_login(outcome_of(reply.outcome));
    switch (reply.outcome) {
        case login_reply::kind::accepted:
            send_json(response, 200,
                      json{{"success", true},
                           {"token", reply.token},
                           {"email", reply.email},
                           {"username", reply.username}});
            return;
        // The password is not called wrong here: the player is told what is left to do, with
        // status 200 so that the game shows the message.
        case login_reply::kind::unverified:
            send_json(response, 200,
                      json{{"success", false},
                           {"message", "Please verify your email address before logging in."}});
            return;
        case login_reply::kind::throttled:
            // Status 200: the game shows a refusal's message only with that status, and the
            // player must learn to wait rather than read "Invalid email or password".
            response.set_header("Retry-After", std::to_string(reply.retry_after_seconds));
            send_json(
                response, 200,
                json{{"success", false},
                     {"error", "TOO_MANY_ATTEMPTS"},
                     {"message", "Too many failed logins. Please wait " +
                                     wait_text(reply.retry_after_seconds) + " and try again."}});
            return;
        case login_reply::kind::refused:
            break;
    }
    // One text covers both fields, so the reply does not tell whether the address or the password
    // was at fault.
    send_json(response, 401, json{{"success", false}, {"message", "Invalid email or password"}});
}

void logout(const httplib::Request& request, httplib::Response& response,
            service_context& context) {
    // Called only for the 401 it throws; the account it returns is not needed. Once it has passed,
    // the token read again on the next line cannot be empty.
    require_session(request, context.accounts);
    context.accounts.logout(bearer_token(request));
    send_json(response, 200, json{{"success", true}});
}

}  // namespace

void add_auth_routes(httplib::Server& server, service_context& context) {
    // STAGE is "/prod", so the login path becomes "/prod/auth/login".
    const std::string base = std::string(STAGE) + "/auth/";
    server.Post(base + "register",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    register_account(request, response, context);
                });
    server.Post(base + "confirm",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    confirm(request, response, context);
                });
    server.Post(base + "login",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    login(request, response, context);
                });
    server.Post(base + "logout",
                [&context](const httplib::Request& request, httplib::Response& response) {
                    logout(request, response, context);
                });
}

}  // namespace glimmerfen::service
