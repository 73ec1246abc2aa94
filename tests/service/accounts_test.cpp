#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string REGISTER = "/prod/auth/register";
const std::string CONFIRM = "/prod/auth/confirm";
const std::string LOGIN = "/prod/auth/login";
const std::string TOO_MANY = "Too many attempts. Please register again to get a new code.";

class AccountsTest : public ::testing::Test {
  protected:
    reply register_player(const std::string& email, const std::string& password = GOOD_PASSWORD,
                          const std::string& username = "Wren") {
        return post(client, REGISTER,
                    {{"email", email}, {"password", password}, {"username", username}});
    }
    reply confirm(const std::string& email, const std::string& code) {
        return post(client, CONFIRM, {{"email", email}, {"code", code}});
    }
    reply log_in(const std::string& email, const std::string& password = GOOD_PASSWORD) {
        return post(client, LOGIN, {{"email", email}, {"password", password}});
    }
    std::string wrong_code_for(const std::string& email) {
        return last_code_for(*service, email) == "000000" ? "000001" : "000000";
    }

    temp_dir dir;
    std::unique_ptr<service_process> service =
        std::make_unique<service_process>(dir.path() / "data");
    httplib::Client client = service->client();
};

TEST_F(AccountsTest, RegisterMailsACodeAndLoginWaitsForIt) {
    auto registered = register_player("  Wren@Example.COM ");
    EXPECT_EQ(registered.status, 200);
    EXPECT_EQ(registered.content_type, "application/json");
    EXPECT_EQ(registered.body, json({{"success", true}, {"message", "Verification code sent"}}));

    auto mail = service->last_mail_to("wren@example.com");
    EXPECT_TRUE(std::regex_search(mail, std::regex("^From: .*<glimmerfen@localhost>\r\n")));
    EXPECT_NE(mail.find("\r\nTo: <wren@example.com>\r\n"), std::string::npos);
    EXPECT_NE(mail.find("\r\nSubject: Your Glimmerfen verification code\r\n"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(mail, std::regex("\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} "
                                           "\\d{2}:\\d{2}:\\d{2} \\+0000\r\n")));
    EXPECT_NE(mail.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    auto code = code_from_mail(mail);
    EXPECT_EQ(service->standard_output().find(code), std::string::npos)
        << "the code is printed only inside the mail file";

    auto early = log_in("wren@example.com");
    EXPECT_EQ(early.status, 200);
    EXPECT_EQ(early.body,
              json({{"success", false},
                    {"message", "Please verify your email address before logging in."}}));

    EXPECT_EQ(confirm("wren@example.com", wrong_code_for("wren@example.com")).body,
              json({{"success", false}, {"message", "Invalid verification code"}}));
    EXPECT_EQ(confirm("WREN@example.com", code).body, json({{"success", true}}));

    auto in = log_in(" wren@EXAMPLE.com");
    ASSERT_EQ(in.status, 200);
    EXPECT_EQ(in.body["success"], true);
    EXPECT_TRUE(std::regex_match(in.body["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(in.body["email"], "wren@example.com");
    EXPECT_EQ(in.body["username"], "Wren");
    EXPECT_NE(in.body["token"], log_in("wren@example.com").body["token"])
        << "a fresh token per login";
}

TEST_F(AccountsTest, WrongPasswordAndUnknownAddressAreRefusedAlike) {
    create_player(*service, "wren@example.com");
    const json refusal{{"success", false}, {"message", "Invalid email or password"}};
    for (const auto& [email, password] :
         std::vector<std::pair<std::string, std::string>>{{"wren@example.com", "wrong password"},
                                                          {"wren@example.com", ""},
                                                          {"nobody@example.com", GOOD_PASSWORD}}) {
        auto answer = log_in(email, password);
        EXPECT_EQ(answer.status, 401) << email << " / " << password;
        EXPECT_EQ(answer.body, refusal);
    }
}

TEST_F(AccountsTest, RegistrationRefusesBadInputWithAMessage) {
    struct row {
        std::string email, password, username;
    };
    for (const auto& [email, password, username] : std::vector<row>{
             {"not-an-address", GOOD_PASSWORD, "Wren"},
             {"wren@", GOOD_PASSWORD, "Wren"},
             {"wren@example", GOOD_PASSWORD, "Wren"},
             {"wr en@example.com", GOOD_PASSWORD, "Wren"},
             {"wren@example.com\r\nBcc: x@example.com", GOOD_PASSWORD, "Wren"},
             {"wren@example.com", "seven77", "Wren"},
             {"wren@example.com", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
              "Wren"},
             {"wren@example.com", GOOD_PASSWORD, "   "},
         }) {
        auto answer = register_player(email, password, username);
        EXPECT_EQ(answer.status, 200) << email;
        EXPECT_EQ(answer.body["success"], false) << email << " / " << password << " / " << username;
        EXPECT_TRUE(answer.body["message"].is_string() && !answer.body["message"].empty());
    }
    EXPECT_EQ(service->standard_output().find("Mail to"), std::string::npos);
    EXPECT_EQ(register_player("wren@example.com",
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")
                  .body["success"],
              true)
        << "eight characters, counted as characters";
}

TEST_F(AccountsTest, AVerifiedAddressCannotBeRegisteredAgain) {
    create_player(*service, "wren@example.com");
    auto again = register_player("WREN@example.com", "another password", "Thief");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body,
              json({{"success", false}, {"message", "An account with this email already exists"}}));
    EXPECT_EQ(log_in("wren@example.com", "another password").status, 401);
    EXPECT_EQ(log_in("wren@example.com").body["username"], "Player");
}

TEST_F(AccountsTest, ReRegisteringAnUnverifiedAddressSendsANewCodeAndReplacesThePassword) {
    register_player("wren@example.com", "first password", "First");
    auto first_code = last_code_for(*service, "wren@example.com");
    std::string second_code;
    do {  // a new draw may repeat the old code; register until it differs
        ASSERT_EQ(register_player("wren@example.com", "second password", "Second").body["success"],
                  true);
        second_code = last_code_for(*service, "wren@example.com");
    } while (second_code == first_code);

    EXPECT_EQ(confirm("wren@example.com", first_code).body["message"], "Invalid verification code");
    EXPECT_EQ(confirm("wren@example.com", second_code).body["success"], true);
    EXPECT_EQ(log_in("wren@example.com", "first password").status, 401);
    auto in = log_in("wren@example.com", "second password");
    EXPECT_EQ(in.body["success"], true);
    EXPECT_EQ(in.body["username"], "Second");
}

TEST_F(AccountsTest, FiveWrongCodesVoidTheCodeUntilANewRegistration) {
    register_player("wren@example.com");
    auto code = last_code_for(*service, "wren@example.com");
    auto wrong = wrong_code_for("wren@example.com");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(confirm("wren@example.com", wrong).body["message"], "Invalid verification code")
            << "attempt " << attempt;
    }
    EXPECT_EQ(confirm("wren@example.com", code).body,
              json({{"success", false}, {"message", TOO_MANY}}));
    EXPECT_EQ(log_in("wren@example.com").body["success"], false);

    register_player("wren@example.com");
    EXPECT_EQ(confirm("wren@example.com", last_code_for(*service, "wren@example.com")).body,
              json({{"success", true}}));
}

TEST_F(AccountsTest, UnknownAddressOrAlreadyUsedCodeIsAnInvalidCode) {
    EXPECT_EQ(confirm("nobody@example.com", "123456").body,
              json({{"success", false}, {"message", "Invalid verification code"}}));
    create_player(*service, "wren@example.com");
    EXPECT_EQ(
        confirm("wren@example.com", last_code_for(*service, "wren@example.com")).body["success"],
        false);
}

TEST(AccountExpiryTest, AnExpiredCodeIsRefusedAndANewRegistrationRenewsIt) {
    temp_dir dir;
    service_process service(dir.path() / "data", {"--code-ttl-seconds", "1"});
    auto client = service.client();
    const json registration{
        {"email", "wren@example.com"}, {"password", GOOD_PASSWORD}, {"username", "Wren"}};
    post(client, REGISTER, registration);
    auto code = last_code_for(service, "wren@example.com");
    EXPECT_NE(service.last_mail_to("wren@example.com").find("expires in 1 second"),
              std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(post(client, CONFIRM, {{"email", "wren@example.com"}, {"code", code}}).body,
              json({{"success", false},
                    {"message",
                     "Verification code has expired. Please register again to get a new code."}}));

    post(client, REGISTER, registration);
    EXPECT_EQ(
        post(client, CONFIRM,
             {{"email", "wren@example.com"}, {"code", last_code_for(service, "wren@example.com")}})
            .body["success"],
        true);
}

TEST_F(AccountsTest, MissingOrIllTypedFieldsAnswer400) {
    struct row {
        std::string path;
        json body;
    };
    for (const auto& [path, body] : std::vector<row>{
             {REGISTER, {{"email", "wren@example.com"}, {"username", "Wren"}}},
             {REGISTER, {{"email", 42}, {"password", GOOD_PASSWORD}, {"username", "Wren"}}},
             {REGISTER,
              {{"email", "wren@example.com"}, {"password", GOOD_PASSWORD}, {"username", nullptr}}},
             {CONFIRM, {{"email", "wren@example.com"}, {"code", 123456}}},
             {CONFIRM, {{"code", "123456"}}},
             {LOGIN, {{"email", "wren@example.com"}}},
             {LOGIN, {{"email", "wren@example.com"}, {"password", true}}},
             {LOGIN, json::array({"wren@example.com", GOOD_PASSWORD})},
         }) {
        auto answer = post(client, path, body);
        EXPECT_EQ(answer.status, 400) << path << " " << body.dump();
        EXPECT_EQ(answer.body["success"], false);
        EXPECT_TRUE(answer.body["error"].is_string()) << answer.text;
    }
}

}  // namespace
}  // namespace glimmerfen::testing
