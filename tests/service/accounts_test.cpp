/*
 * Exercises registration, confirmation by mailed code, login, sessions and login throttling at
 * three levels. AccountsTest and its neighbours talk HTTP to a real service process and check
 * statuses and wording. AccountRulesTest and SessionsInMemoryTest drive account_service directly
 * over a real store, with a recording mailer and a clock held in a variable, so that minutes and
 * days pass by assignment. The LoginLimiterTest cases call the limiter alone with explicit times.
 * Throughout, an account must be registered, then confirmed with the code from its mail, before a
 * login yields a token.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <regex>
#include <utility>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/login_limiter.h"
#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

const std::string REGISTER = "/prod/auth/register";
const std::string CONFIRM = "/prod/auth/confirm";
const std::string LOGIN = "/prod/auth/login";
// The message names the time left until the code expires, so 15 holds only right after
// registering; AccountRulesTest sees 14 once a minute has gone.
const std::string TOO_MANY =
    "Too many attempts. Please register again in 15 minutes to get a new code.";

// Gives every test its own data folder and service process, so accounts, codes and failure counts
// do not carry over from one test to the next.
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
    // Any fixed guess could happen to be the mailed code, so a second value stands ready. The
    // address must have been sent a code before this is called.
    std::string wrong_code_for(const std::string& email) {
        return last_code_for(*service, email) == "000000" ? "000001" : "000000";
    }

    // The order of these members matters: the service needs the folder and the client needs the
    // service, and destruction runs the other way, ending the process before its folder goes.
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
    // Line breaks on both sides of the pattern make it match a complete header line, not a part of
    // one.
    EXPECT_NE(mail.find("\r\nTo: <wren@example.com>\r\n"), std::string::npos);
    EXPECT_NE(mail.find("\r\nSubject: Your Glimmerfen verification code\r\n"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(mail, std::regex("\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} "
                                           "\\d{2}:\\d{2}:\\d{2} \\+0000\r\n")));
    EXPECT_NE(mail.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    auto code = code_from_mail(mail);
    EXPECT_EQ(service->standard_output().find(code), std::string::npos)
        << "the code is printed only inside the mail file";

    // The password is right here, yet the login is refused until the code is confirmed. The
    // refusal comes with status 200, unlike the 401 for wrong credentials.
    auto early = log_in("wren@example.com");
    EXPECT_EQ(early.status, 200);
    EXPECT_EQ(early.body,
              json({{"success", false},
                    {"message", "Please verify your email address before logging in."}}));

    // One wrong try must leave the code usable, as the next line confirms with it, spelling the
    // address in other capitals.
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

// A wrong password, an empty one and an unknown address are compared with one and the same
// refusal, so the answer does not tell which addresses have an account.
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
    // Each row breaks one rule and keeps the other fields valid. The address with a line break
    // would add a header to the mail. Seven two-byte characters make 14 bytes, so a length check
    // on bytes would wrongly let that password through. A name of spaces counts as empty, and 65
    // characters is one too many.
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
             {"wren@example.com", GOOD_PASSWORD, std::string(65, 'w')},
         }) {
        auto answer = register_player(email, password, username);
        EXPECT_EQ(answer.status, 200) << email;
        EXPECT_EQ(answer.body["success"], false) << email << " / " << password << " / " << username;
        EXPECT_TRUE(answer.body["message"].is_string() && !answer.body["message"].empty());
    }
    // Has to come before the accepted registration below, because it searches everything the
    // service has printed so far for a sign of mail.
    EXPECT_EQ(service->standard_output().find("Mail to"), std::string::npos);
    std::string sixty_four_characters;
    // Builds 64 two-byte characters, 128 bytes, which is the longest accepted name only if
    // characters are counted.
    for (int i = 0; i < 64; ++i) {
        sixty_four_characters += "\xc3\xa9";
    }
    EXPECT_EQ(register_player("wren@example.com",
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                              sixty_four_characters)
                  .body["success"],
              true)
        << "eight and sixty-four characters, counted as characters";
}

// The second attempt must leave both the password and the name as they were, which the two logins
// at the end show.
TEST_F(AccountsTest, AVerifiedAddressCannotBeRegisteredAgain) {
    create_player(*service, "wren@example.com");
    auto again = register_player("WREN@example.com", "another password", "Thief");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body,
              json({{"success", false}, {"message", "An account with this email already exists"}}));
    EXPECT_EQ(log_in("wren@example.com", "another password").status, 401);
    EXPECT_EQ(log_in("wren@example.com").body["username"], "Player");
}

TEST_F(AccountsTest, ReRegisteringAPendingAddressCannotTakeItOver) {
    register_player("wren@example.com", "owner password", "Owner");
    auto code = last_code_for(*service, "wren@example.com");

    // While a code is pending, the password given first decides who may go on: another one is
    // refused, the same one succeeds without changing the code.
    auto thief = register_player("wren@example.com", "thief password", "Thief");
    EXPECT_EQ(thief.body["success"], false);
    EXPECT_NE(thief.body["message"].get<std::string>().find("nothing was changed"),
              std::string::npos)
        << thief.text;
    auto again = register_player("wren@example.com", "owner password", "Owner");
    EXPECT_EQ(again.body, json({{"success", true}, {"message", "Verification code already sent"}}))
        << "within a minute no second mail";
    EXPECT_EQ(last_code_for(*service, "wren@example.com"), code);

    // Confirming activates the password and name stored by the first registration, so the other
    // password must still fail.
    EXPECT_EQ(confirm("wren@example.com", code).body["success"], true);
    EXPECT_EQ(log_in("wren@example.com", "thief password").status, 401);
    auto in = log_in("wren@example.com", "owner password");
    EXPECT_EQ(in.body["success"], true);
    EXPECT_EQ(in.body["username"], "Owner");
}

TEST_F(AccountsTest, FiveWrongCodesVoidTheCode) {
    register_player("wren@example.com");
    auto code = last_code_for(*service, "wren@example.com");
    auto wrong = wrong_code_for("wren@example.com");
    // The fifth wrong try is still answered as an ordinary wrong code; the limit shows from the
    // sixth, which fails even with the right code.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(confirm("wren@example.com", wrong).body["message"], "Invalid verification code")
            << "attempt " << attempt;
    }
    EXPECT_EQ(confirm("wren@example.com", code).body,
              json({{"success", false}, {"message", TOO_MANY}}));
    EXPECT_EQ(log_in("wren@example.com").body["success"], false);
    EXPECT_EQ(register_player("wren@example.com").body["success"], false)
        << "the void code holds the address until it expires";
}

TEST_F(AccountsTest, UnknownAddressOrAlreadyUsedCodeIsAnInvalidCode) {
    EXPECT_EQ(confirm("nobody@example.com", "123456").body,
              json({{"success", false}, {"message", "Invalid verification code"}}));
    // The mail still holds the code after create_player has used it, so this sends a correct code
    // a second time.
    create_player(*service, "wren@example.com");
    EXPECT_EQ(
        confirm("wren@example.com", last_code_for(*service, "wren@example.com")).body["success"],
        false);
}

// The service takes the code lifetime from its command line and says it in the mail; the expiry
// itself is tested on a clock the test moves (AccountRulesTest), never by waiting.
TEST(AccountExpiryTest, TheCodeLifetimeComesFromTheCommandLine) {
    temp_dir dir;
    service_process service(dir.path() / "data", {"--code-ttl-seconds", "1"});
    auto client = service.client();
    post(client, REGISTER,
         {{"email", "wren@example.com"}, {"password", GOOD_PASSWORD}, {"username", "Wren"}});
    // A lifetime this short is told in seconds, where the 15-minute codes of AccountRulesTest are
    // told in minutes.
    EXPECT_NE(service.last_mail_to("wren@example.com").find("expires in 1 second"),
              std::string::npos);
}

// A missing field or a wrong type gets status 400 and an "error" text, while well-typed but
// unacceptable values get status 200 and a "message". Numbers are not converted: the code 123456
// without quotes is refused. The last row is valid JSON but not an object.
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

// Five failures from one address are reached as three for wren, one for nobody and one for other.
// The held login in between must not count, or the login for other would be refused already.
TEST(LoginLimitTest, RepeatedFailuresMakeThePlayerWaitWithAMessageTheGameShows) {
    temp_dir dir;
    service_process service(dir.path() / "data",
                            {"--login-failures-per-account", "3", "--login-failures-per-address",
                             "5", "--login-delay-seconds", "60"});
    create_player(service, "wren@example.com");
    auto client = service.client();
    // Posts through the client itself because the test reads the Retry-After header from the raw
    // response. An absent response is turned into an exception before it is dereferenced.
    auto log_in = [&](const std::string& email, const std::string& password) {
        auto result = client.Post(LOGIN, json({{"email", email}, {"password", password}}).dump(),
                                  "application/json");
        if (!result) {
            throw std::runtime_error("no answer");
        }
        return *result;
    };
    for (int failure = 1; failure <= 3; ++failure) {
        EXPECT_EQ(log_in("wren@example.com", "wrong password").status, 401) << failure;
    }
    // The password is correct now, which shows that the wait applies before credentials can help.
    auto held = log_in("wren@example.com", GOOD_PASSWORD);
    EXPECT_EQ(held.status, 200) << "the game reads a refusal's message only with status 200";
    auto body = json::parse(held.body);
    EXPECT_EQ(body["success"], false);
    EXPECT_EQ(body["error"], "TOO_MANY_ATTEMPTS");
    // Real time runs on between the last failure and this login, so both the full minute and a
    // smaller number of seconds are accepted.
    EXPECT_TRUE(
        std::regex_match(body["message"].get<std::string>(),
                         std::regex("Too many failed logins\\. Please wait (1 minute|[1-9][0-9]? "
                                    "seconds?) and try again\\.")))
        << body["message"];
    auto retry_after = std::stoi(held.get_header_value("Retry-After"));
    EXPECT_TRUE(retry_after >= 1 && retry_after <= 60) << retry_after;

    EXPECT_EQ(log_in("nobody@example.com", "wrong password").status, 401)
        << "another account from the same address still has tries";
    EXPECT_EQ(log_in("other@example.com", "wrong password").status, 401);
    EXPECT_EQ(json::parse(log_in("third@example.com", "wrong password").body)["error"],
              "TOO_MANY_ATTEMPTS")
        << "five failures from one address hold back every account tried from it";
}

// The service's parts in this process, on a clock the test moves, for rules that take minutes
// or days to show.
class AccountRulesTest : public ::testing::Test {
  protected:
    // Throws before recording, so the sent list holds only mails that went out and its size can be
    // used to count them.
    struct recording_mailer : service::mailer {
        void send(const service::mail_message& mail) override {
            if (failing) {
                throw service::mail_error("the mail server is away");
            }
            sent.push_back(mail);
        }
        std::vector<service::mail_message> sent;
        bool failing = false;
    };

    static service::account_settings settings() {
        service::account_settings chosen;
        // The cheapest password hashing keeps tests with hundreds of logins quick.
        chosen.cost = service::password_cost::min;
        chosen.code_lifetime_seconds = 15 * 60;
        return chosen;
    }

    // libsodium returns 1 when it was initialized before, as happens from the second test on in
    // one process; only a negative value is a failure.
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    service::account_reply register_player(const std::string& password,
                                           const std::string& username = "Wren") {
        return accounts.register_account(EMAIL, password, username);
    }
    // Reads the newest mail, so at least one must have been sent; with an empty list, back() is
    // undefined.
    std::string last_code() const { return code_from_mail(mailer.sent.back().body); }
    // Ends with a login, so the new account already owns one session, and the returned token
    // belongs to it.
    std::string create_player() {
        register_player(GOOD_PASSWORD);
        EXPECT_TRUE(accounts.confirm(EMAIL, last_code()).success);
        return log_in();
    }
    std::string log_in(const std::string& peer = "203.0.113.7") {
        auto reply = accounts.login(EMAIL, GOOD_PASSWORD, peer);
        EXPECT_EQ(reply.outcome, service::login_reply::kind::accepted);
        return reply.token;
    }
    bool live(const std::string& token) { return accounts.authenticate(token).has_value(); }
    // Counts rows in the database itself, so expired sessions that have not been cleared yet are
    // included.
    std::int64_t stored_sessions() {
        return query_int64(dir.path(), "SELECT count(*) FROM sessions");
    }

    static constexpr std::int64_t DAY = 24 * 3600;
    const std::string EMAIL = "wren@example.com";
    temp_dir dir;
    std::unique_ptr<service::storage> owned_store = open_test_storage(dir.path());
    service::storage& store = *owned_store;
    recording_mailer mailer;
    std::int64_t now = 1'700'000'000;
    // Built after the store, mailer and clock it refers to, and therefore destroyed before them.
    // The lambda reads now at every call, so assigning to now moves the service's time.
    service::account_service accounts{store, mailer, settings(), [this] { return now; }};
};

TEST_F(AccountRulesTest, APendingCodeIsResentAtMostOnceAMinuteAndOnlyToItsOwnPassword) {
    register_player(GOOD_PASSWORD);
    auto first_code = last_code();
    // At 30 seconds the owner's repeat succeeds without a mail and the stranger is refused. At 60
    // seconds the stranger is still refused, while the owner gets a second mail.
    now += 30;
    EXPECT_TRUE(register_player(GOOD_PASSWORD).success);
    EXPECT_FALSE(register_player("another password").success);
    EXPECT_EQ(mailer.sent.size(), 1u);

    now += 30;
    EXPECT_FALSE(register_player("another password").success);
    EXPECT_EQ(mailer.sent.size(), 1u) << "a stranger's registration mails nothing";
    EXPECT_TRUE(register_player(GOOD_PASSWORD, "Renamed").success);
    ASSERT_EQ(mailer.sent.size(), 2u);
    EXPECT_NE(mailer.sent.back().body.find("expires in 14 minutes"), std::string::npos)
        << "a resent code keeps the first one's expiry";
    // Two random codes may happen to be equal, in which case the first one would rightly be
    // accepted.
    if (last_code() != first_code) {
        EXPECT_FALSE(accounts.confirm(EMAIL, first_code).success) << "only the newest code counts";
    }
    EXPECT_TRUE(accounts.confirm(EMAIL, last_code()).success);
    // The name from the first registration stays; "Renamed" on the resend is not taken over.
    EXPECT_EQ(accounts.login(EMAIL, GOOD_PASSWORD, "203.0.113.7").username, "Wren");
}

TEST_F(AccountRulesTest, AnExpiredCodeIsRefusedAndANewRegistrationRenewsIt) {
    register_player(GOOD_PASSWORD);
    auto code = last_code();
    // Lands exactly on the end of the lifetime: the code is already expired at that second, not
    // one later.
    now += settings().code_lifetime_seconds;
    auto refused = accounts.confirm(EMAIL, code);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message,
              "Verification code has expired. Please register again to get a new code.");

    register_player(GOOD_PASSWORD);
    EXPECT_TRUE(accounts.confirm(EMAIL, last_code()).success);
}

TEST_F(AccountRulesTest, ACodeThatCouldNotBeMailedMayBeAskedForAgainAtOnce) {
    mailer.failing = true;
    EXPECT_FALSE(register_player(GOOD_PASSWORD).success);
    mailer.failing = false;
    // The clock has not moved since the failed attempt, so this also shows that a mail that never
    // left does not start the one-minute pause between mails.
    EXPECT_EQ(register_player(GOOD_PASSWORD).message, "Verification code sent");
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_TRUE(accounts.confirm(EMAIL, last_code()).success);
}

TEST_F(AccountRulesTest, WrongCodesCountAcrossResendsAndTheAddressFreesWhenTheCodeExpires) {
    register_player(GOOD_PASSWORD);
    auto wrong = last_code() == "000000" ? "000001" : "000000";
    // Two wrong tries before the resend and three after it make five. If the new code started a
    // new count, the right code would still be accepted below.
    for (int i = 0; i < 2; ++i) {
        accounts.confirm(EMAIL, wrong);
    }
    now += 60;
    register_player(GOOD_PASSWORD);
    // Chosen anew because the resent code may equal the earlier wrong guess.
    wrong = last_code() == "000000" ? "000001" : "000000";
    for (int i = 0; i < 3; ++i) {
        accounts.confirm(EMAIL, wrong);
    }
    // The code lives 900 seconds from the first registration and 60 have passed, so 840 seconds,
    // or 14 minutes, remain.
    EXPECT_EQ(accounts.confirm(EMAIL, last_code()).message,
              "Too many attempts. Please register again in 14 minutes to get a new code.");
    EXPECT_EQ(register_player(GOOD_PASSWORD).message,
              "Too many attempts. Please register again in 14 minutes to get a new code.");

    // Brings the time to 899 seconds after the first registration, the last second at which the
    // address is held; the next step reaches 900.
    now += 14 * 60 - 1;
    EXPECT_FALSE(register_player("new password", "Newcomer").success);
    now += 1;
    EXPECT_TRUE(register_player("new password", "Newcomer").success)
        << "once the code has expired anyone may register the address again";
    EXPECT_TRUE(accounts.confirm(EMAIL, last_code()).success);
    auto in = accounts.login(EMAIL, "new password", "203.0.113.7");
    EXPECT_EQ(in.outcome, service::login_reply::kind::accepted);
    EXPECT_EQ(in.username, "Newcomer");
}

TEST_F(AccountRulesTest, SessionsEndThirtyDaysAfterTheirLastUse) {
    struct row {
        std::vector<std::int64_t> used_after;  // seconds after the login
        std::int64_t checked_after;
        bool live;
    };
    create_player();
    // Offsets count from each row's own login. A use after half a day is not written down, so that
    // session still ends 30 days after the login. A use after one day is written and moves the end
    // to day 31. In the last row the use on day 59 carries the session past day 88.
    for (const auto& [used_after, checked_after, expect_live] : std::vector<row>{
             {{}, 30 * DAY - 1, true},
             {{}, 30 * DAY, false},
             {{DAY / 2}, 30 * DAY, false},  // the time of use is written at most once a day
             {{DAY}, 30 * DAY, true},
             {{DAY, 30 * DAY, 59 * DAY}, 88 * DAY, true},
         }) {
        auto token = log_in();
        auto login_time = now;
        for (auto offset : used_after) {
            now = login_time + offset;
            ASSERT_TRUE(live(token)) << offset;
        }
        now = login_time + checked_after;
        EXPECT_EQ(live(token), expect_live) << checked_after / DAY << " days";
    }
    // By now every session of the loop has expired, including the last one, which was used on its
    // day 88. Only the new login's row may remain.
    now += 31 * DAY;
    log_in();
    EXPECT_EQ(stored_sessions(), 1) << "a login clears the sessions that have expired";
}

TEST_F(AccountRulesTest, AnAccountKeepsItsTenMostRecentlyUsedSessions) {
    // Index 0 is the session made by create_player. With 199 logins more, the ten kept are indexes
    // 190 to 199, although all share the same second.
    std::vector<std::string> tokens{create_player()};
    for (int i = 1; i < 200; ++i) {
        tokens.push_back(log_in());
    }
    EXPECT_EQ(stored_sessions(), 10);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(live(tokens[i]), i >= 190) << i;
    }

    // Two days are enough for the next use of token 190 to be written down, which makes 191 the
    // least recently used when the new login brings the count to eleven.
    now += 2 * DAY;
    ASSERT_TRUE(live(tokens[190]));
    auto newest = log_in();
    EXPECT_TRUE(live(tokens[190])) << "the oldest login was used since";
    EXPECT_FALSE(live(tokens[191])) << "the least recently used session goes";
    EXPECT_TRUE(live(newest));
}

// The same service with its sessions in memory, following news that the test hands out as
// another instance or an operator command would cause it.
class SessionsInMemoryTest : public AccountRulesTest {
  protected:
    // Hands out whatever the test put in next and leaves default news behind, so each piece of
    // news is delivered once.
    struct scripted_news : service::session_news_source {
        service::session_news take_news() override {
            return std::exchange(next, service::session_news{});
        }
        service::session_news next;
    };

    // The base SetUp runs first; following the news before any request means that the whole test
    // runs with sessions in memory.
    void SetUp() override {
        AccountRulesTest::SetUp();
        accounts.follow_session_news(news);
    }
    std::int64_t account_id() {
        return query_int64(dir.path(), "SELECT id FROM accounts WHERE email = '" + EMAIL + "'");
    }

    scripted_news news;
};

TEST_F(SessionsInMemoryTest, SessionsEndedHereAreRefusedAtTheNextRequest) {
    // Each entry ends a session through this same service, without any news, so memory must be
    // corrected by the ending itself. Ten further logins push the token out because an account
    // keeps ten sessions.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> ends{
        {"logout", [&](const std::string& token) { accounts.logout(token); }},
        {"trimmed by ten logins",
         [&](const std::string&) {
             for (int i = 0; i < 10; ++i) {
                 log_in();
             }
         }},
        {"expired", [&](const std::string&) { now += 30 * DAY; }},
    };
    create_player();
    for (const auto& [what, end_session] : ends) {
        auto token = log_in();
        ASSERT_TRUE(live(token)) << what;
        // The first check may still read the database; repeating it makes sure the session is in
        // memory before it is ended.
        ASSERT_TRUE(live(token)) << what << ", from memory";
        end_session(token);
        EXPECT_FALSE(live(token)) << what;
    }
}

TEST_F(SessionsInMemoryTest, MemoryAnswersUntilNewsOfAChangeMadeElsewhereArrives) {
    auto token = create_player();
    ASSERT_TRUE(live(token));
    // Changes the database behind the service's back, as another instance would. The token stays
    // valid until news naming the account arrives.
    execute_sql(dir.path(), "DELETE FROM sessions");
    EXPECT_TRUE(live(token)) << "answered from memory, without reading the database";
    news.next.sessions_ended = {account_id()};
    EXPECT_FALSE(live(token)) << "another instance ended it";

    token = log_in();
    // Loads the unrestricted state into memory, so that the later ban goes unseen until
    // restrictions_changed is reported.
    ASSERT_FALSE(accounts.authenticate(token)->restricted);
    execute_sql(dir.path(), "UPDATE accounts SET restriction = 'banned'");
    EXPECT_FALSE(accounts.authenticate(token)->restricted) << "from memory";
    news.next.restrictions_changed = true;
    auto restricted = accounts.authenticate(token);
    ASSERT_TRUE(restricted);
    ASSERT_TRUE(restricted->restricted);
    EXPECT_EQ(restricted->restricted->status, "banned");
}

TEST_F(SessionsInMemoryTest, WhileNewsIsNotHeardEveryRequestReadsTheDatabase) {
    auto token = create_player();
    ASSERT_TRUE(live(token));
    // Takes effect for the next request only, since the news source then falls back to its
    // default. That request must find the deleted session gone even though memory still has it.
    news.next.listening = false;
    execute_sql(dir.path(), "DELETE FROM sessions");
    EXPECT_FALSE(live(token));
}

// Answering from memory must not stop the writes to the database: without them an active session
// would look unused and end 30 days after the login.
TEST_F(SessionsInMemoryTest, TheTimeOfUseIsStillWrittenWhenDue) {
    auto token = create_player();
    auto login_time = now;
    auto last_used = [&] { return query_int64(dir.path(), "SELECT last_used_at FROM sessions"); };
    // One second short of a day leaves the stored time at the login; the next second makes the
    // write due.
    now += DAY - 1;
    ASSERT_TRUE(live(token));
    EXPECT_EQ(last_used(), login_time);
    now += 1;
    ASSERT_TRUE(live(token));
    EXPECT_EQ(last_used(), now) << "a day after the last write";
    now += 29 * DAY;
    EXPECT_TRUE(live(token)) << "thirty days after the login, but not after the last use";
}

TEST(LoginLimiterTest, WaitsDoubleAfterTheFreeFailuresUpToTheLongest) {
    service::login_limits limits;
    limits.failures_per_account = 3;
    // Set far above the number of tries made here, so only the account's own count can cause a
    // wait.
    limits.failures_per_address = 100;
    limits.first_delay_seconds = 2;
    limits.longest_delay_seconds = 16;
    service::login_limiter limiter(limits);
    std::int64_t now = 1000;
    // Each try that need not wait counts as a failure; the clock then moves on by each wait.
    int attempt = 0;
    // Three tries are free, then each further failure doubles the wait: 2, 4, 8, 16. The second 16
    // shows the cap. A zero after each wait means that the try is allowed once the time has
    // passed, and being told to wait does not itself lengthen the wait.
    for (std::int64_t wait : {0, 0, 0, 2, 0, 4, 0, 8, 0, 16, 0, 16, 0}) {
        auto got = limiter.begin_attempt("wren@example.com", "198.51.100.1", now);
        EXPECT_EQ(got, wait) << "try " << ++attempt;
        now += got;
    }
    EXPECT_EQ(limiter.begin_attempt("other@example.com", "198.51.100.1", now), 0)
        << "one account's failures do not hold back another";
    // The last allowed try would have brought another wait of 16 seconds, so the zero that follows
    // comes from the success alone.
    limiter.succeeded("wren@example.com", "198.51.100.1");
    EXPECT_EQ(limiter.begin_attempt("wren@example.com", "198.51.100.1", now), 0)
        << "a success wipes the account's slate";
}

TEST(LoginLimiterTest, AddressesAndQuietAccountsAreForgottenAndMemoryStaysBounded) {
    service::login_limits limits;
    limits.failures_per_account = 2;
    limits.failures_per_address = 2;
    limits.forget_after_seconds = 3600;
    limits.max_tracked = 4;
    service::login_limiter limiter(limits);
    EXPECT_EQ(limiter.begin_attempt("a@example.com", "198.51.100.1", 0), 0);
    EXPECT_EQ(limiter.begin_attempt("b@example.com", "198.51.100.1", 0), 0);
    // This account has no failures of its own; the two made for a and b from the same address hold
    // it back.
    EXPECT_GT(limiter.begin_attempt("c@example.com", "198.51.100.1", 0), 0)
        << "two failures from one address";
    EXPECT_EQ(limiter.begin_attempt("c@example.com", "198.51.100.1", 3600), 0)
        << "an hour of quiet forgets them";

    // A thousand accounts from 250 addresses go far beyond max_tracked. The bound of 8 below
    // leaves room for four accounts and four addresses.
    for (int i = 0; i < 1000; ++i) {
        limiter.begin_attempt("spray" + std::to_string(i) + "@example.com",
                              "198.51.100." + std::to_string(i % 250), 4000);
    }
    EXPECT_LE(limiter.tracked(), 8u);
    // Comes after the flood: if full tables turned newcomers away, these two failures would be
    // lost and the third try would be free.
    limiter.begin_attempt("wren@example.com", "192.0.2.1", 4000);
    limiter.begin_attempt("wren@example.com", "192.0.2.1", 4000);
    EXPECT_GT(limiter.begin_attempt("wren@example.com", "192.0.2.1", 4000), 0)
        << "the newest entries are kept";
}

// An IPv4 address is its own key, also when written in IPv6-mapped form. Other IPv6 addresses keep
// their first four groups, so the last two rows, different hosts in one /64, share a key and
// therefore a failure count.
TEST(LoginLimiterTest, AnIpv6HostIsLimitedByItsSlash64) {
    struct row {
        std::string remote_addr, key;
    };
    for (const auto& [remote_addr, key] : std::vector<row>{
             {"203.0.113.5", "203.0.113.5"},
             {"::ffff:203.0.113.5", "203.0.113.5"},
             {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
             {"2001:db8:1:2::ffff", "2001:db8:1:2::/64"},
         }) {
        EXPECT_EQ(service::address_key(remote_addr), key);
    }
}

}  // namespace
}  // namespace glimmerfen::testing
