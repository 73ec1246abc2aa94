/*
 * Exercises the save and leaderboard routes over HTTP and checks which credentials get through.
 * The fixture starts a service process on a temporary directory and creates two players, Wren and
 * Rook, each with a session token. owned_routes() supplies four request senders that the tests
 * loop over, so one set of expectations covers both reading and writing. The tests then vary the
 * token, the spelling of the account and the scheme name, and revoke a session while another stays
 * open.
 */
#include <gtest/gtest.h>

#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";
const std::string ROOK = "rook@example.com";

class AuthGuardTest : public ::testing::Test {
  protected:
    // Sends a route's request for `user` with `token`.
    struct route {
        std::string name;
        std::function<reply(httplib::Client&, const std::string& user, const std::string& token)>
            send;
    };

    // The order matters: each POST comes before the GET of the same path, so an owner's pass
    // through the table reads back what it has just stored.
    static std::vector<route> owned_routes() {
        return {
            {"POST /save",
             [](auto& client, const auto& user, const auto& token) {
                 return post(client, "/prod/save",
                             {{"userId", user}, {"gameState", {{"bubbleCount", "1"}}}}, token);
             }},
            {"GET /save",
             [](auto& client, const auto& user, const auto& token) {
                 return get(client, with_user("/prod/save", user), token);
             }},
            {"POST /leaderboard",
             [](auto& client, const auto& user, const auto& token) {
                 return post(client, "/prod/leaderboard",
                             {{"userId", user},
                              {"bubbles", 5},
                              {"username", "x"},
                              {"timestamp", 1700000000}},
                             token);
             }},
            {"GET /leaderboard",
             [](auto& client, const auto& user, const auto& token) {
                 return get(client, with_user("/prod/leaderboard", user), token);
             }},
        };
    }

    // Members are built top to bottom: the service needs the directory, and the client and tokens
    // need the running service. Destruction runs in reverse, so the directory outlives the process
    // that writes to it.
    temp_dir dir;
    service_process service{dir.path() / "data"};
    httplib::Client client = service.client();
    std::string wren_token = create_player(service, WREN, "Wren");
    std::string rook_token = create_player(service, ROOK, "Rook");
};

TEST_F(AuthGuardTest, EveryOwnedRouteChecksTheTokenAndItsAccount) {
    const json unauthorized{
        {"success", false}, {"error", "UNAUTHORIZED"}, {"message", "Please log in again."}};
    const json forbidden{{"success", false},
                         {"error", "FORBIDDEN"},
                         {"message", "This session belongs to another player."}};
    struct credential {
        std::string name;
        std::string token;
        int status;
        json body;
    };
    // Missing, malformed and unknown tokens share one 401 body, so the answer does not tell which
    // it was. A live token of the wrong account gets 403 instead.
    const std::vector<credential> credentials{
        {"no token", "", 401, unauthorized},
        {"malformed token", "not-a-token", 401, unauthorized},
        {"unknown token", std::string(64, 'a'), 401, unauthorized},
        {"another player's token", rook_token, 403, forbidden},
    };
    for (const auto& route : owned_routes()) {
        for (const auto& [name, token, status, body] : credentials) {
            auto answer = route.send(client, WREN, token);
            EXPECT_EQ(answer.status, status) << route.name << " with " << name;
            EXPECT_EQ(answer.body, body) << route.name << " with " << name;
        }
    }
    // This must come before the owner's loop below, whose POSTs create both records.
    EXPECT_EQ(get(client, with_user("/prod/save", WREN), wren_token).body["error"], "NOT_FOUND")
        << "nothing was stored by the refused requests";
    EXPECT_EQ(get(client, with_user("/prod/leaderboard", WREN), wren_token).body["error"],
              "NOT_FOUND");
    for (const auto& route : owned_routes()) {
        // The leading space and capitals still have to resolve to the account that owns the token.
        EXPECT_EQ(route.send(client, " Wren@Example.com", wren_token).status, 200)
            << route.name << ": the owner, written another way";
    }
}

TEST_F(AuthGuardTest, TheSchemeNameIsCaseInsensitive) {
    // The header is built by hand here to spell the scheme in lower case.
    auto result = client.Get(with_user("/prod/save", WREN).c_str(),
                             {{"Authorization", "bearer " + wren_token}});
    ASSERT_TRUE(result);
    // Wren has no save yet. A missing record is reported as NOT_FOUND in the body with status 200,
    // so this status shows that the token was accepted.
    EXPECT_EQ(result->status, 200);
}

TEST_F(AuthGuardTest, LogoutRevokesOnlyThatToken) {
    // A second login gives the same account another token and leaves the first one valid.
    auto second_wren_token = login(service, WREN);
    EXPECT_EQ(post(client, "/prod/auth/logout", json::object(), "").status, 401);

    auto out = post(client, "/prod/auth/logout", json::object(), wren_token);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, json({{"success", true}}));
    for (const auto& route : owned_routes()) {
        EXPECT_EQ(route.send(client, WREN, wren_token).status, 401) << route.name;
        EXPECT_EQ(route.send(client, WREN, second_wren_token).status, 200) << route.name;
    }
    // A revoked token cannot log out again: the repeat is a 401, not a second success.
    EXPECT_EQ(post(client, "/prod/auth/logout", json::object(), wren_token).status, 401);
}

}  // namespace
}  // namespace glimmerfen::testing
