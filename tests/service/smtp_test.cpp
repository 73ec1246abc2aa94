/*
 * Registers players through a real service that sends its mail to a fake SMTP server, and checks
 * both outcomes: the code arrives and confirms the account, or the delivery is refused and the
 * registration reports failure.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_smtp_server.h"
#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";

std::vector<std::string> smtp_args(const fake_smtp_server& smtp) {
    return {"--smtp-url", "smtp://127.0.0.1:" + std::to_string(smtp.port()), "--mail-from",
            "codes@glimmerfen.test"};
}

bool has(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST(SmtpTest, TheCodeTravelsBySmtpWhenAServerIsConfigured) {
    // The order of these objects matters: the service's arguments need the server's port, and
    // destruction runs backwards, so the service is killed before its folder and its mail server
    // go.
    fake_smtp_server smtp;
    temp_dir dir;
    service_process service(dir.path() / "data", smtp_args(smtp));
    auto client = service.client();
    auto registered = post(client, "/prod/auth/register",
                           {{"email", WREN}, {"password", GOOD_PASSWORD}, {"username", "Wren"}});
    EXPECT_EQ(registered.body["success"], true);

    // Nothing here waits for the mail, so it must have been delivered before the registration was
    // answered.
    EXPECT_TRUE(has(smtp.commands(), "MAIL FROM:<codes@glimmerfen.test>"));
    EXPECT_TRUE(has(smtp.commands(), "RCPT TO:<" + WREN + ">"));
    ASSERT_EQ(smtp.messages().size(), 1u);
    const auto mail = smtp.messages()[0];
    EXPECT_NE(mail.find("Subject: Your Glimmerfen verification code\r\n"), std::string::npos);
    EXPECT_NE(mail.find("To: <" + WREN + ">\r\n"), std::string::npos);
    // is_empty throws for a missing folder, so the outbox must exist yet hold nothing. No mail
    // file is written, which is why the code is taken from the SMTP message and not with
    // last_code_for.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "data" / "outbox"));
    EXPECT_EQ(service.standard_output().find("Mail to"), std::string::npos);

    EXPECT_EQ(
        post(client, "/prod/auth/confirm", {{"email", WREN}, {"code", code_from_mail(mail)}}).body,
        json({{"success", true}}));
}

TEST(SmtpTest, ARefusedDeliveryIsReportedAsAFailedRegistration) {
    fake_smtp_server smtp(true);
    temp_dir dir;
    service_process service(dir.path() / "data", smtp_args(smtp));
    auto client = service.client();
    auto registered = post(client, "/prod/auth/register",
                           {{"email", WREN}, {"password", GOOD_PASSWORD}, {"username", "Wren"}});
    // The failure shows in the body alone; the HTTP status stays 200.
    EXPECT_EQ(registered.status, 200);
    EXPECT_EQ(registered.body["success"], false);
    EXPECT_TRUE(registered.body["message"].is_string());
}

}  // namespace
}  // namespace glimmerfen::testing
