/*
 * Turns HTTP exchanges with a running service into reply values and builds the account steps that
 * tests start from. Requests end in reply_of, which throws only when no answer came; an error
 * status is returned like any other. The account helpers are stricter and throw unless the answer
 * is a 200 whose JSON reports success. create_player chains them in a fixed order: register, read
 * the mailed code from the service's output, confirm, log in.
 */
#include "service_api.h"

#include <regex>
#include <stdexcept>

namespace glimmerfen::testing {

namespace {

httplib::Headers bearer(const std::string& token) {
    // An empty token sends no Authorization header at all, which is how tests make anonymous
    // requests.
    if (token.empty()) {
        return {};
    }
    return {{"Authorization", "Bearer " + token}};
}

std::string percent_encode(const std::string& text) {
    static const char* HEX = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, because a negative char is outside what isalnum accepts and would index HEX out of
    // range. '@' is 0x40 and becomes %40.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return encoded;
}

void expect_success(const reply& answer, const std::string& step) {
    // is_object must be asked before value(), which throws its own type error on anything but an
    // object and would hide the step's name.
    if (answer.status != 200 || !answer.body.is_object() ||
        answer.body.value("success", false) != true) {
        throw std::runtime_error(step + " failed: " + std::to_string(answer.status) + " " +
                                 answer.text);
    }
}

}  // namespace

reply reply_of(const httplib::Result& result) {
    if (!result) {
        throw std::runtime_error("no answer from glimmerfen-service: " +
                                 httplib::to_string(result.error()));
    }
    reply answer;
    answer.status = result->status;
    answer.content_type = result->get_header_value("Content-Type");
    answer.text = result->body;
    // The false turns parse exceptions off: text that is not JSON gives a discarded value,
    // replaced below by null so that tests can still look at the status and the text.
    answer.body = json::parse(result->body, nullptr, false);
    if (answer.body.is_discarded()) {
        answer.body = nullptr;
    }
    return answer;
}

reply post_text(httplib::Client& client, const std::string& path, const std::string& text,
                const std::string& token) {
    return reply_of(client.Post(path.c_str(), bearer(token), text, "application/json"));
}

reply post(httplib::Client& client, const std::string& path, const json& body,
           const std::string& token) {
    return post_text(client, path, body.dump(), token);
}

reply get(httplib::Client& client, const std::string& path, const std::string& token) {
    return reply_of(client.Get(path.c_str(), bearer(token)));
}

std::string with_user(const std::string& path, const std::string& email) {
    return path + "?userId=" + percent_encode(email);
}

std::string code_from_mail(const std::string& mail) {
    std::smatch match;
    static const std::regex CODE("verification code is: ([0-9]{6})");
    if (!std::regex_search(mail, match, CODE)) {
        throw std::runtime_error("no code in the mail:\n" + mail);
    }
    // Group 1 is the six digits alone, without the words before them.
    return match[1];
}

std::string last_code_for(const service_process& service, const std::string& email) {
    return code_from_mail(service.last_mail_to(email));
}

std::string login(const service_process& service, const std::string& email,
                  const std::string& password) {
    auto client = service.client();
    auto answer = post(client, "/prod/auth/login", {{"email", email}, {"password", password}});
    expect_success(answer, "login of " + email);
    return answer.body.at("token").get<std::string>();
}

std::string create_player(const service_process& service, const std::string& email,
                          const std::string& username) {
    auto client = service.client();
    expect_success(post(client, "/prod/auth/register",
                        {{"email", email}, {"password", GOOD_PASSWORD}, {"username", username}}),
                   "registration of " + email);
    expect_success(post(client, "/prod/auth/confirm",
                        {{"email", email}, {"code", last_code_for(service, email)}}),
                   "confirmation of " + email);
    // Relies on login's default password being GOOD_PASSWORD, the one registered above.
    return login(service, email);
}

}  // namespace glimmerfen::testing
