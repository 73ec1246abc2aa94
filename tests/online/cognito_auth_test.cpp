/*
 * Puts CognitoAuth through login, registration, confirmation, session restore and logout, mostly
 * against a stub whose answers each test writes itself, and at the end against a running service.
 * A stub test sets the reply for a route, makes the call, and then checks the exception text, the
 * state of the auth object and the requests the stub recorded. The session file is the state that
 * outlives an auth object: a login writes it, load_session reads it, and logout or unusable
 * content removes it. Replies have to be in place before the call that needs them.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "online/cloud_save.h"
#include "online/cognito_auth.h"
#include "rules/support/paths.h"
#include "service_fixture.h"
#include "stub_service.h"

namespace glimmerfen {
namespace {

using test::read_file;
using test::write_file;

class AuthTest : public test::RulesTest {
  protected:
    // Turns the outcome of a call into text, so that a table row needs a single comparison. Only
    // AuthenticationError is caught here; an exception of an unrelated type escapes and fails the
    // test.
    std::string failure_of(const std::function<void()>& call) {
        try {
            call();
        } catch (const AuthenticationError& failure) {
            return failure.what();
        }
        // A call that throws nothing gives a text that matches no expected message, so a missing
        // refusal shows up as a plain mismatch.
        return "(no failure)";
    }

    // Reads from disk on each call, so the tests see what was really written and not what auth
    // remembers.
    Json session_file() { return Json::parse(read_file(session_file_path())); }

    // Must stay above auth: members are initialised in the order of declaration, and auth takes
    // its address from stub.url().
    test::StubService stub;
    CognitoAuth auth{stub.url()};
};

TEST_F(AuthTest, RefusedLoginsNameTheirReason) {
    struct Case {
        int status;
        const char* body;
        const char* message;
    };
    // The status decides where the reason comes from. With 401 or 500 the text is fixed and the
    // body is ignored, so "Something else" is not shown. With 200 and success false the service's
    // own message follows the prefix; when it is missing, "Login failed" fills its place, which
    // gives "Login failed: Login failed".
    const Case cases[] = {
        {401, R"({"success": false, "message": "Invalid email or password"})",
         "Login failed: Invalid email or password"},
        {401, R"({"success": false, "message": "Something else"})",
         "Login failed: Invalid email or password"},
        {500, "Internal error", "Login failed: Invalid email or password"},
        {200, R"({"success": false})", "Login failed: Login failed"},
        {200, R"({"success": false, "message": "Please verify your email address first."})",
         "Login failed: Please verify your email address first."},
    };
    for (const auto& each : cases) {
        // All rows use the same route, so each reply has to take the place of the one before it.
        stub.reply("POST", "/auth/login", each.status, each.body);
        EXPECT_EQ(failure_of([&] { auth.login("ann@example.com", "pw"); }), each.message)
            << each.status << " " << each.body;
        EXPECT_FALSE(auth.is_authenticated());
    }
    // Checked once after all rows: a file left by any refused login would be offered to
    // load_session later.
    EXPECT_FALSE(std::filesystem::exists(session_file_path()));
}

TEST_F(AuthTest, RefusedRegistrationsNameTheirReason) {
    struct Case {
        int status;
        const char* body;
        const char* message;
    };
    // Here the 400 row carries its reason under "error", which is not passed on: the player gets
    // the general text, just as when there is no reason at all. Only "message" is repeated.
    const Case cases[] = {
        {200, R"({"success": false})", "Registration failed: Registration failed"},
        {400, R"({"success": false, "error": "bad"})", "Registration failed: Registration failed"},
        {200, R"({"success": false, "message": "An account with this email already exists"})",
         "Registration failed: An account with this email already exists"},
    };
    for (const auto& each : cases) {
        stub.reply("POST", "/auth/register", each.status, each.body);
        EXPECT_EQ(failure_of([&] { auth.register_account("ann@example.com", "pw", "ann"); }),
                  each.message);
    }
}

TEST_F(AuthTest, AnUnreachableServiceIsANetworkError) {
    // Nothing is expected to listen on port 1 of this machine, so the calls fail at the connection
    // and there is no HTTP status to interpret.
    CognitoAuth nowhere("http://127.0.0.1:1");
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { nowhere.login("a@b.c", "pw"); },
             [&] { nowhere.register_account("a@b.c", "pw", "a"); },
             [&] { nowhere.confirm_registration("a@b.c", "123456"); }}) {
        // rfind with position 0 looks only at the start of the text, so a result of 0 means that
        // it begins with the prefix. What follows the prefix is left open. The streamed part runs
        // only on failure, and then makes the call a second time.
        EXPECT_EQ(failure_of(call).rfind("Network error: ", 0), 0u) << failure_of(call);
    }
}

TEST_F(AuthTest, ALoginKeepsTheServiceTokenInAPrivateSessionFile) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t0k3n"})");
    // The spaces around the password are deliberate: they must reach the service untouched, as the
    // check of the body below shows.
    ASSERT_TRUE(auth.login("ann@example.com", " pass word "));

    auto sent = stub.received("POST", "/auth/login");
    ASSERT_EQ(sent.size(), 1u);
    // Both sides are parsed, so key order and spacing do not matter, but an additional or missing
    // field would fail.
    EXPECT_EQ(Json::parse(sent[0].body),
              Json::parse(R"({"email": "ann@example.com", "password": " pass word "})"));
    EXPECT_EQ(sent[0].authorization, "") << "a login carries no token";
    EXPECT_TRUE(auth.is_authenticated());
    EXPECT_EQ(auth.get_user_email(), "ann@example.com");
    EXPECT_EQ(auth.bearer_token(), "t0k3n");

    // The service calls the value "token", while the file keeps it as "access_token", the name
    // load_session looks for.
    EXPECT_EQ(session_file(),
              Json::parse(R"({"email": "ann@example.com", "access_token": "t0k3n"})"));
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(stat(session_file_path().c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type that st_mode also holds.
    // 0600 lets the owner read and write and gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST_F(AuthTest, ALoginWithoutATokenIsRefused) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true})");
    // A success flag is not enough: without a token later requests would have nothing to identify
    // the session with. Only the prefix is fixed here, so the rest of the text may change.
    EXPECT_EQ(failure_of([&] { auth.login("ann@example.com", "pw"); }).rfind("Login failed: ", 0),
              0u);
    EXPECT_FALSE(auth.is_authenticated());
}

// Windows has no such modes: the profile's ACLs guard the data folder there.
#ifndef _WIN32
TEST_F(AuthTest, AnOlderSessionFileIsNarrowedToItsOwner) {
    std::filesystem::create_directories(data_folder());
    write_file(session_file_path(), "{}");
    // Opening an existing file for writing leaves its mode as it was, so a mode given only at
    // creation would leave 0644 here. The login has to narrow the file explicitly or replace it.
    chmod(session_file_path().c_str(), 0644);
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t"})");
    auth.login("ann@example.com", "pw");
    struct stat info {};
    ASSERT_EQ(stat(session_file_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

TEST_F(AuthTest, TheSessionFolderIsCreatedWhenMissing) {
    std::filesystem::remove_all(data_folder());
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t"})");
    auth.login("ann@example.com", "pw");
    EXPECT_EQ(session_file()["access_token"], "t");
}

TEST_F(AuthTest, ARememberedLoginIsRestored) {
    write_file(session_file_path(), R"({"email": "ann@example.com", "access_token": "abc"})");
    EXPECT_TRUE(auth.load_session());
    EXPECT_TRUE(auth.is_authenticated());
    EXPECT_EQ(auth.get_user_email(), "ann@example.com");
    EXPECT_EQ(auth.bearer_token(), "abc");
}

TEST_F(AuthTest, AnUnusableSessionFileIsDeletedAndAsksForTheLogin) {
    // The rows are an empty address, no address, no token, text that is not JSON, and JSON that is
    // not an object. Each has to end in a plain false; an exception would fail the test.
    for (const char* content :
         {R"({"email": "", "access_token": "abc"})", R"({"access_token": "abc"})",
          R"({"email": "ann@example.com"})",  // no token: log in again
          "not json", "[1, 2]"}) {
        write_file(session_file_path(), content);
        EXPECT_FALSE(auth.load_session()) << content;
        EXPECT_FALSE(auth.is_authenticated()) << content;
        EXPECT_FALSE(std::filesystem::exists(session_file_path())) << content;
    }
    // The last pass removed the file, so this call meets an empty place.
    EXPECT_FALSE(auth.load_session()) << "no file at all";
}

TEST_F(AuthTest, LogoutEndsTheSessionAtTheServiceAndForgetsIt) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t0k3n"})");
    stub.reply("POST", "/auth/logout", 200, R"({"success": true})");
    auth.login("ann@example.com", "pw");
    auth.logout();
    auto sent = stub.received("POST", "/auth/logout");
    ASSERT_EQ(sent.size(), 1u);
    // The token has to go into the request before logout clears it, or the service could not tell
    // which session to end.
    EXPECT_EQ(sent[0].authorization, "Bearer t0k3n");
    EXPECT_FALSE(auth.is_authenticated());
    EXPECT_FALSE(std::filesystem::exists(session_file_path()));
}

TEST_F(AuthTest, LogoutForgetsTheSessionEvenWhenTheServiceIsGone) {
    write_file(session_file_path(), R"({"email": "ann@example.com", "access_token": "abc"})");
    // A second object is needed because auth points at the running stub. Both use the same session
    // file, so this one picks up the login written above.
    CognitoAuth offline("http://127.0.0.1:1");
    ASSERT_TRUE(offline.load_session());
    offline.logout();
    EXPECT_FALSE(offline.is_authenticated());
    EXPECT_FALSE(std::filesystem::exists(session_file_path()));
}

TEST_F(AuthTest, ARefusedCodeCarriesTheServiceMessage) {
    stub.reply("POST", "/auth/confirm", 200,
               R"({"success": false, "message": "Invalid verification code"})");
    // Unlike login and registration, a refused confirmation puts no prefix before the service's
    // message.
    EXPECT_EQ(failure_of([&] { auth.confirm_registration("ann@example.com", "000000"); }),
              "Invalid verification code");
    stub.reply("POST", "/auth/confirm", 200, R"({"success": true})");
    EXPECT_TRUE(auth.confirm_registration("ann@example.com", "123456"));
    // The stub keeps both requests; back() takes the second, since the first carried the code
    // 000000.
    EXPECT_EQ(Json::parse(stub.received("POST", "/auth/confirm").back().body),
              Json::parse(R"({"email": "ann@example.com", "code": "123456"})"));
}

// The whole account life against the real service.
class AccountTest : public test::OnlineTest {};

TEST_F(AccountTest, RegisterVerifyLogInAndOut) {
    // A reference and not a copy, so the fields assigned at the end change the object that
    // online() itself holds.
    auto& auth = online().auth;
    const auto& ann = test::ANN;
    ASSERT_TRUE(auth.register_account(ann.email, ann.password, ann.username));
    EXPECT_FALSE(auth.is_authenticated()) << "registering does not log in";

    try {
        auth.login(ann.email, ann.password);
        // ADD_FAILURE records the failure and lets the test go on, so the later steps are still
        // tried.
        ADD_FAILURE() << "an unverified address logged in";
    } catch (const AuthenticationError& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "Login failed: Please verify your email address before logging in.");
    }
    try {
        auth.confirm_registration(ann.email, "000000");
        ADD_FAILURE() << "a wrong code was accepted";
    } catch (const AuthenticationError& refused) {
        EXPECT_EQ(std::string(refused.what()), "Invalid verification code");
    }
    ASSERT_TRUE(auth.confirm_registration(ann.email, service->code_mailed_to(ann.email)));
    try {
        auth.login(ann.email, "wrong password");
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const AuthenticationError& refused) {
        EXPECT_EQ(std::string(refused.what()), "Login failed: Invalid email or password");
    }

    ASSERT_TRUE(auth.login(ann.email, ann.password));
    // Shows that the token opens the save while the session lives, which gives the refusal at the
    // end its meaning.
    EXPECT_TRUE(online().cloud.save_game_state("ann@example.com", {{"diamonds", 1}}));

    // A second object reads the token back from the session file. This has to happen before
    // logout, which deletes that file.
    CognitoAuth restored(service->url());
    ASSERT_TRUE(restored.load_session());
    std::string old_token = restored.bearer_token();
    auth.logout();
    // The token of the ended session no longer opens the player's save.
    auth.current_user = ann.email;
    // Logout made auth forget the session, so address and token are put back by hand. The request
    // then goes out with the old token, and the refusal has to come from the service. In the
    // query, %40 stands for the @ sign.
    auth.access_token = old_token;
    EXPECT_THROW(online().cloud.make_request("/save?userId=ann%40example.com"), CloudSaveError);
}

}  // namespace
}  // namespace glimmerfen
