/*
 * Logs the player in and out over HTTP and keeps the resulting session in two fields, the email
 * and the token, mirrored in a session file. Service calls go through post, which turns a missing
 * reply into an AuthenticationError, so the callers deal with one exception type. login and
 * load_session fill both fields, save_session writes them out, and clear_session empties them and
 * removes the file. Login, registration and confirmation return true or throw; they do not return
 * false.
 */
#include "online/cognito_auth.h"

#include <iostream>

#include "online/game_service_client.h"
#include "online/http_client.h"
#include "online/private_file.h"
#include "rules/support/paths.h"

namespace glimmerfen {

namespace {

// The reply's `message` when it carries one, else the fallback.
std::string message_or(const Json& answer, const std::string& fallback) {
    // An empty message counts as none, so a dialog is not left without words.
    std::string message = read_text(answer, "message", "");
    return message.empty() ? fallback : message;
}

}  // namespace

CognitoAuth::CognitoAuth(std::string game_service_url) : service_(std::move(game_service_url)) {}

ServiceReply CognitoAuth::post(const std::string& path, const Json& body, bool with_token) const {
    try {
        // Tracing stays off for every call made here, because the bodies can hold a password or a
        // verification code.
        return service_.call("POST", path, body, with_token ? bearer_token() : "",
                             GameServiceClient::Trace::off);
    } catch (const HttpError& failure) {
        throw AuthenticationError(std::string("Network error: ") + failure.what());
    }
}

bool CognitoAuth::login(const std::string& email, const std::string& password) {
    ServiceReply answer = post("/auth/login", {{"email", email}, {"password", password}}, false);
    std::string detail = "Invalid email or password";
    // With another status the body is not read and the general text stands. With 200, the reply
    // must also report success and carry a token: a reply of {"success": false, "message":
    // "Locked"} ends as "Login failed: Locked".
    if (answer.status == 200) {
        try {
            Json reply = reply_object(answer.body);
            std::string token = read_text(reply, "token", "");
            if (read_bool(reply, "success", false) && !token.empty()) {
                // Both fields must be set before save_session, which writes the file from them. A
                // failed write is only printed, so the login still holds for this run.
                current_user = email;
                access_token = token;
                save_session();
                std::cout << "✅ Login successful: " << email << std::endl;
                return true;
            }
            detail = read_bool(reply, "success", false) ? "The service started no session"
                                                        : message_or(reply, "Login failed");
        } catch (const std::exception& failure) {
            detail = failure.what();
        }
    }
    throw AuthenticationError("Login failed: " + detail);
}

bool CognitoAuth::register_account(const std::string& email, const std::string& password,
                                   const std::string& username) {
    // Neither the session fields nor the file are touched, so a session already open stays as it
    // was.
    ServiceReply answer =
        post("/auth/register", {{"email", email}, {"password", password}, {"username", username}},
             false);
    std::string detail = "Registration failed";
    if (answer.status == 200) {
        try {
            Json reply = reply_object(answer.body);
            if (read_bool(reply, "success", false)) {
                std::cout << "✅ Registration successful for: " << email << std::endl;
                return true;
            }
            detail = message_or(reply, "Registration failed");
        } catch (const std::exception& failure) {
            detail = failure.what();
        }
    }
    throw AuthenticationError("Registration failed: " + detail);
}

bool CognitoAuth::confirm_registration(const std::string& email, const std::string& code) {
    ServiceReply answer = post("/auth/confirm", {{"email", email}, {"code", code}}, false);
    std::string message = "Verification failed";
    try {
        Json reply = reply_object(answer.body);
        if (answer.status == 200 && read_bool(reply, "success", false)) {
            return true;
        }
        // The body is read whatever the status. The reply's message comes first, then its error,
        // then the general text: a 400 with {"error": "Code expired"} throws just "Code expired".
        message = message_or(reply, read_text(reply, "error", message));
    } catch (const std::exception&) {
        // An unreadable refusal still refuses; the general message stands.
    }
    throw AuthenticationError(message);
}

void CognitoAuth::logout() {
    if (access_token) {
        try {
            // This has to come before clear_session, which drops the token the call sends.
            post("/auth/logout", Json::object(), true);
        } catch (const AuthenticationError&) {
            // The session is forgotten here either way; an unreachable service keeps a token
            // that no one holds any more.
        }
    }
    // Runs even when no token was held, so a leftover session file goes too.
    clear_session();
    std::cout << "✅ Logged out successfully" << std::endl;
}

bool CognitoAuth::load_session() {
    const auto path = session_file_path();
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        return false;
    }
    try {
        // The session is taken from the file alone. The service is not asked, so a token it no
        // longer accepts shows up only at a later call.
        Json session = reply_object(read_private_file(path));
        std::string email = read_text(session, "email", "");
        std::string token = read_text(session, "access_token", "");
        // Without a token the service would refuse every call: ask for the password again.
        if (!email.empty() && !token.empty()) {
            current_user = email;
            access_token = token;
            std::cout << "✅ Restored session for: " << email << std::endl;
            return true;
        }
    } catch (const std::exception& failure) {
        std::cout << "Error loading session: " << failure.what() << std::endl;
    }
    // A damaged or incomplete file is removed together with the fields, so the next start does not
    // stumble over it again.
    clear_session();
    return false;
}

void CognitoAuth::save_session() {
    try {
        // Saving while logged out writes empty texts, which load_session treats as no session.
        Json session = {{"email", current_user.value_or("")},
                        {"access_token", access_token.value_or("")}};
        write_private_file(session_file_path(), session.dump(2));
    } catch (const std::exception& failure) {
        std::cout << "Error saving session: " << failure.what() << std::endl;
    }
}

void CognitoAuth::clear_session() {
    current_user.reset();
    access_token.reset();
    std::error_code ignored;
    // The error code keeps a file that is missing or cannot be removed from raising an exception.
    std::filesystem::remove(session_file_path(), ignored);
}

std::optional<std::string> CognitoAuth::get_user_email() const {
    return current_user;
}

bool CognitoAuth::is_authenticated() const {
    return current_user.has_value() && access_token.has_value();
}

std::string CognitoAuth::bearer_token() const {
    // post sends the same empty text for calls made without a token, so being logged out needs no
    // special case there.
    return access_token.value_or("");
}

}  // namespace glimmerfen
