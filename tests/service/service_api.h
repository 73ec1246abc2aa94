#pragma once

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "service_process.h"

namespace glimmerfen::testing {

using json = nlohmann::ordered_json;

inline const std::string GOOD_PASSWORD = "correct horse";

struct reply {
    int status = 0;
    std::string content_type;
    std::string text;
    json body;  // null when the text is not JSON
};

// The answer to any request made with a client; throws when none came.
reply reply_of(const httplib::Result& result);

reply post_text(httplib::Client& client, const std::string& path, const std::string& text,
                const std::string& token = "");
reply post(httplib::Client& client, const std::string& path, const json& body,
           const std::string& token = "");
reply get(httplib::Client& client, const std::string& path, const std::string& token = "");

// "/prod/save?userId=..." with the address percent-encoded.
std::string with_user(const std::string& path, const std::string& email);

std::string code_from_mail(const std::string& mail);
std::string last_code_for(const service_process& service, const std::string& email);

// Registers, confirms with the mailed code and logs in; answers the session token.
std::string create_player(const service_process& service, const std::string& email,
                          const std::string& username = "Player");
std::string login(const service_process& service, const std::string& email,
                  const std::string& password = GOOD_PASSWORD);

}  // namespace glimmerfen::testing
