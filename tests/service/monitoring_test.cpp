// What an operator's monitoring reads: /healthz and /readyz, and /metrics on an address of its
// own, checked against known calls.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "monitoring/request_labels.h"
#include "postgres_server.h"
#include "redis_server.h"
#include "service_api.h"
#include "test_backend.h"

namespace glimmerfen::testing {
namespace {

using namespace std::chrono_literals;

const std::string WREN = "wren@example.com";
const std::string ROOK = "rook@example.com";
// Generous: only a machine that stopped altogether would reach it.
constexpr auto PATIENCE = 30s;

// The metrics port the service named on standard output.
int metrics_port(const service_process& service) {
    // The service is started with port 0 and the system picks the real one, so its output is the
    // only place to learn it.
    static const std::regex LINE("serves metrics on http://127\\.0\\.0\\.1:([0-9]+)/metrics");
    std::smatch match;
    auto output = service.standard_output();
    if (!std::regex_search(output, match, LINE)) {
        throw std::runtime_error("no metrics address in:\n" + output);
    }
    return std::stoi(match[1]);
}

std::string scrape(int port) {
    httplib::Client client("127.0.0.1", port);
    // Long enough that a busy machine delays a test instead of failing it.
    client.set_read_timeout(20);
    auto answer = reply_of(client.Get("/metrics"));
    if (answer.status != 200) {
        throw std::runtime_error("/metrics answered " + std::to_string(answer.status));
    }
    return answer.text;
}

// The value of one series, written as the exposition writes it; 0 when it is not there yet.
double value_of(const std::string& exposition, const std::string& series) {
    // The line break in front keeps a series from matching the tail of a longer name or a comment
    // line, and the space behind it keeps it from matching a mere beginning. These two characters
    // are the 2 added below: for "\na 5" and the series "a", the number starts 1 + 2 characters
    // after the match.
    auto at = exposition.find("\n" + series + " ");
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtod(exposition.c_str() + at + series.size() + 2, nullptr);
}

// Polls until `ready` holds; tests never assume how fast the service gets there.
bool eventually(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Lookups compare text, so the labels must stand in the same order and spelling as in the
// exposition: method, route, status.
std::string requests(const std::string& method, const std::string& route, int status) {
    return "glimmerfen_http_requests_total{method=\"" + method + "\",route=\"" + route +
           "\",status=\"" + std::to_string(status) + "\"}";
}

// Builds the series for one login outcome. A misspelt outcome would not fail by itself, since an
// absent series reads as 0.
std::string logins(const std::string& outcome) {
    return "glimmerfen_logins_total{outcome=\"" + outcome + "\"}";
}

// Starts a service that also serves metrics. Derived fixtures pass further options through the
// constructor, which has to happen there because the service is already running when a test body
// begins.
class MetricsTest : public ::testing::Test {
  protected:
    explicit MetricsTest(std::vector<std::string> extra = {}) : service(start(std::move(extra))) {}

    service_process start(std::vector<std::string> extra) {
        // Port 0 asks the system for a free port, so tests running side by side do not collide.
        extra.insert(extra.end(), {"--metrics-listen", "127.0.0.1:0"});
        return service_process(dir.path() / "data", extra);
    }

    std::string metrics() { return scrape(metrics_port(service)); }

    reply save(const std::string& email, const json& record, const std::string& token) {
        return post(client, "/prod/save", {{"userId", email}, {"gameState", record}}, token);
    }

    // The order of these three members matters: the service is started inside the folder and the
    // client is made from the service, and members are initialised in the order they are declared.
    // Destruction runs the other way, so the folder goes last.
    temp_dir dir;
    service_process service;
    httplib::Client client = service.client();
};

TEST_F(MetricsTest, HealthAndReadinessAnswerWithoutATokenAndMetricsStayOffThePlayersPort) {
    auto health = get(client, "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, json({{"status", "ok"}}));
    auto ready = get(client, "/readyz");
    EXPECT_EQ(ready.status, 200);
    EXPECT_EQ(ready.body, json({{"status", "ready"}, {"parts", {{"database", "ready"}}}}));

    EXPECT_EQ(get(client, "/metrics").status, 404);
    // A second client on the metrics address, to show that the two ports serve different routes:
    // metrics are absent from the players' port, and game routes from this one.
    httplib::Client monitor("127.0.0.1", metrics_port(service));
    auto scraped = monitor.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(reply_of(monitor.Get("/readyz")).status, 200);
    EXPECT_EQ(reply_of(monitor.Get("/prod/save")).status, 404) << "no game routes there";
}

// One call and the exact rise it must cause in each series it names. An empty map says that none
// of the watched counters may move.
struct counted_call {
    std::string what;
    std::function<void()> call;
    std::map<std::string, double> raises;
};

TEST_F(MetricsTest, EachKnownCallRaisesItsCountersByExactlyItsShare) {
    auto wren = create_player(service, WREN, "Wren");
    auto rook = create_player(service, ROOK, "Rook");
    // Gives rook a balance of 500, which covers the gift of 5 below but not the one of 10,000.
    ASSERT_EQ(save(ROOK, {{"bubbleCount", "500"}}, rook).status, 200);
    // Written out as text because the byte counter is compared with its exact length; a json value
    // could be serialised to a different number of bytes.
    const std::string record = R"({"userId":"wren@example.com","gameState":{"bubbleCount":"70"}})";
    // Set by the gift row when it runs and read by the two accepting rows. The calls capture it by
    // reference, so they see the value even though the table is built before any call is made.
    std::int64_t gift_timestamp = 0;

    // The rows depend on each other and must run in this order: finch is registered before the
    // unverified login, and the gift is sent before it is accepted.
    std::vector<counted_call> table{
        {"a login with a wrong password",
         [&] {
             post(client, "/prod/auth/login", {{"email", WREN}, {"password", "wrong-one"}});
         },
         {{logins("wrong_password"), 1}, {requests("POST", "/prod/auth/login", 401), 1}}},
        {"a login for an unknown address",
         [&] {
             // An address without an account is counted under the same outcome as a wrong
             // password, so the metrics do not tell the two apart.
             post(client, "/prod/auth/login", {{"email", "nobody@example.com"}, {"password", "x"}});
         },
         {{logins("wrong_password"), 1}}},
        {"a login", [&] { login(service, WREN); }, {{logins("success"), 1}}},
        {"a registration",
         [&] {
             post(client, "/prod/auth/register",
                  {{"email", "finch@example.com"}, {"password", GOOD_PASSWORD}, {"username", "F"}});
         },
         {{"glimmerfen_registrations_total", 1}}},
        {"a login before verification",
         [&] {
             post(client, "/prod/auth/login",
                  {{"email", "finch@example.com"}, {"password", GOOD_PASSWORD}});
         },
         {{logins("unverified"), 1}}},
        {"a refused registration (short password)",
         [&] {
             post(client, "/prod/auth/register",
                  {{"email", "jay@example.com"}, {"password", "short"}, {"username", "J"}});
         },
         {}},
        {"a save",
         [&] { post_text(client, "/prod/save", record, wren); },
         {{"glimmerfen_saves_total", 1},
          {"glimmerfen_save_bytes_total", static_cast<double>(record.size())},
          {requests("POST", "/prod/save", 200), 1},
          {"glimmerfen_http_request_duration_seconds_count{method=\"POST\",route=\"/prod/save\"}",
           1}}},
        {"a save without a session",
         [&] { post_text(client, "/prod/save", record); },
         {{requests("POST", "/prod/save", 401), 1}}},
        {"a gift",
         [&] {
             gift_timestamp = post(client, "/prod/gifts",
                                   {{"fromUserId", ROOK},
                                    {"toUserId", WREN},
                                    {"giftType", "bubbles"},
                                    {"amount", 5}},
                                   rook)
                                  .body.value("timestamp", std::int64_t{0});
         },
         {{"glimmerfen_gifts_sent_total", 1}}},
        {"a gift beyond the balance",
         [&] {
             post(client, "/prod/gifts",
                  {{"fromUserId", ROOK},
                   {"toUserId", WREN},
                   {"giftType", "bubbles"},
                   {"amount", 10'000}},
                  rook);
         },
         {}},
        {"accepting the gift",
         [&] {
             post(client, "/prod/gifts/accept", {{"userId", WREN}, {"timestamp", gift_timestamp}},
                  wren);
         },
         {{"glimmerfen_gifts_accepted_total", 1}}},
        {"accepting it again",
         [&] {
             // The same timestamp names a gift that has already been accepted, so the counter must
             // not rise twice.
             post(client, "/prod/gifts/accept", {{"userId", WREN}, {"timestamp", gift_timestamp}},
                  wren);
         },
         {}},
        {"a request the database fails",
         [&] {
             // Without its table the next read of gifts fails inside the database and the service
             // answers 500. This has to be the last row, since no gift call works afterwards.
             execute_sql(service.data_dir(), "DROP TABLE gifts");
             get(client, with_user("/prod/gifts", WREN), wren);
         },
         {{"glimmerfen_database_errors_total", 1}, {requests("GET", "/prod/gifts", 500), 1}}},
    };
    // Counters no row names must stay where they were.
    const std::vector<std::string> watched{logins("success"),
                                           logins("wrong_password"),
                                           logins("throttled"),
                                           logins("unverified"),
                                           "glimmerfen_registrations_total",
                                           "glimmerfen_saves_total",
                                           "glimmerfen_save_bytes_total",
                                           "glimmerfen_gifts_sent_total",
                                           "glimmerfen_gifts_accepted_total",
                                           "glimmerfen_database_errors_total"};
    for (const auto& row : table) {
        // Creating the players and the earlier rows have already moved some counters, so only the
        // difference around a single call is compared. The values are small whole numbers, which a
        // double holds exactly, so comparing for equality is sound.
        auto before = metrics();
        row.call();
        auto after = metrics();
        for (const auto& [series, raise] : row.raises) {
            EXPECT_EQ(value_of(after, series) - value_of(before, series), raise)
                << row.what << ": " << series;
        }
        for (const auto& series : watched) {
            // The per-request series are not in the watched list, so a row may leave its own
            // request unnamed, as the plain login does.
            if (row.raises.count(series) == 0) {
                EXPECT_EQ(value_of(after, series), value_of(before, series))
                    << row.what << " must not move " << series;
            }
        }
    }
}

class ThrottledMetricsTest : public MetricsTest {
  protected:
    // A single failure already starts the wait, and 600 seconds is far longer than the test takes,
    // so the second attempt is certain to fall within it.
    ThrottledMetricsTest()
        : MetricsTest({"--login-failures-per-account", "1", "--login-delay-seconds", "600"}) {}
};

TEST_F(ThrottledMetricsTest, ALoginDuringTheWaitCountsAsThrottled) {
    create_player(service, WREN, "Wren");
    auto wrong = json{{"email", WREN}, {"password", "wrong-one"}};
    ASSERT_EQ(post(client, "/prod/auth/login", wrong).status, 401);
    auto before = metrics();
    // The password is wrong this time too, yet the attempt must count as throttled alone: one
    // login raises one outcome.
    auto refused = post(client, "/prod/auth/login", wrong);
    ASSERT_EQ(refused.body.value("error", ""), "TOO_MANY_ATTEMPTS");
    auto after = metrics();
    EXPECT_EQ(value_of(after, logins("throttled")) - value_of(before, logins("throttled")), 1);
    EXPECT_EQ(value_of(after, logins("wrong_password")),
              value_of(before, logins("wrong_password")));
}

TEST_F(MetricsTest, RoutesAreLabelledByTheirPatternNeverByWhatThePlayerSent) {
    auto wren = create_player(service, WREN, "Wren");
    ASSERT_EQ(get(client, with_user("/prod/save", WREN), wren).status, 200);
    // Puts an address into the path and a token into the query of a request that no route takes.
    // If unmatched paths were used as labels, both would end up in the metrics, and each new path
    // would add a series.
    ASSERT_EQ(get(client, "/prod/players/" + WREN + "/secret-path?token=" + wren).status, 404);
    auto exposition = metrics();
    EXPECT_EQ(value_of(exposition, requests("GET", "/prod/save", 200)), 1);
    EXPECT_EQ(value_of(exposition, requests("GET", "unmatched", 404)), 1);
    // The whole exposition is searched, not just the request series, so a leak through any other
    // metric is found as well.
    for (const auto& secret : {WREN, wren, std::string("secret-path"), std::string("userId")}) {
        EXPECT_EQ(exposition.find(secret), std::string::npos) << secret;
    }
}

TEST_F(MetricsTest, TheExpositionPassesPromtool) {
    if (std::system("command -v promtool > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus; "
                        "tools/install_deps.sh installs it)";
    }
    auto wren = create_player(service, WREN, "Wren");
    // One successful save and one unknown path come first, so that promtool sees series with
    // labels and values and not only a fresh start.
    ASSERT_EQ(save(WREN, {{"bubbleCount", "1"}}, wren).status, 200);
    get(client, "/nowhere");
    auto exposition_file = dir.path() / "metrics.txt";
    {
        // The inner scope closes the stream, which writes out its buffer. Without it promtool
        // could read a file that is still incomplete.
        std::ofstream out(exposition_file);
        out << metrics();
    }
    auto report = dir.path() / "promtool.txt";
    // The error stream is sent to the report after the normal output, so both land in one file and
    // any message at all fails the test.
    auto command =
        "promtool check metrics < " + exposition_file.string() + " > " + report.string() + " 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(report);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "") << "promtool's lint findings";
}

// A socket to the players' port that keeps its connection busy by sending a long body slowly,
// a byte at a time well within the service's pause limit, until it is closed.
class slow_upload {
  public:
    // Returns once the headers are sent, with the sending thread running. The promised body is
    // 100,000 bytes, and at about ten a second it would take hours, so the request stays open for
    // as long as a test needs it.
    explicit slow_upload(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect");
        }
        const std::string head =
            "POST /prod/save HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000\r\n\r\n";
        ::send(fd_, head.data(), head.size(), MSG_NOSIGNAL);
        // The thread ends only when done_ is set, at most one pause later. If the service closes
        // the connection first, the failing sends are ignored, and MSG_NOSIGNAL keeps them from
        // ending the program.
        trickle_ = std::thread([this] {
            while (!done_) {
                ::send(fd_, " ", 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    ~slow_upload() { close(); }

    void close() {
        // A joined thread is no longer joinable, so a second call, such as the destructor's after
        // an explicit close, does nothing.
        if (trickle_.joinable()) {
            done_ = true;
            // The thread must have ended before the descriptor is closed. Otherwise it could send
            // into a new socket that was given the same number.
            trickle_.join();
            ::close(fd_);
        }
    }

  private:
    int fd_ = -1;
    // Shared between the thread and close(), hence atomic. An atomic member also keeps the object
    // from being copied or moved, which matters because the thread holds a pointer to it.
    std::atomic<bool> done_{false};
    std::thread trickle_;
};

class ConnectionMetricsTest : public MetricsTest {
  protected:
    // With one connection per address, a second upload from the same loopback address is over the
    // limit.
    ConnectionMetricsTest() : MetricsTest({"--max-connections-per-address", "1"}) {}
};

TEST_F(ConnectionMetricsTest, OpenConnectionsAreAGaugeAndRefusedOnesACounter) {
    const auto open = std::string("glimmerfen_open_connections");
    const auto refused = std::string("glimmerfen_connections_refused_total");
    // The scrape itself uses a connection, yet the gauge must reach 0, so connections to the
    // metrics address are not counted here.
    ASSERT_TRUE(eventually([&] { return value_of(metrics(), open) == 0; }));
    slow_upload holding(service.port());
    EXPECT_TRUE(eventually([&] { return value_of(metrics(), open) == 1; }));

    // The constructor succeeds even for a connection that is refused, because the system completes
    // the TCP handshake before the service can close it. The refusal therefore shows only in the
    // counter.
    slow_upload turned_away(service.port());
    EXPECT_TRUE(eventually([&] { return value_of(metrics(), refused) == 1; }));
    EXPECT_EQ(value_of(metrics(), open), 1) << "a refused connection is never counted open";

    // Closed by hand, because the gauge has to be seen falling back to 0 before the test ends. The
    // counter of refusals must keep its 1.
    holding.close();
    turned_away.close();
    EXPECT_TRUE(eventually([&] { return value_of(metrics(), open) == 0; }));
    EXPECT_EQ(value_of(metrics(), refused), 1);
}

// No route of today captures a part of its path; one that does must still be labelled by its
// pattern, whatever the player put there.
TEST(RequestLabelsTest, WhatARoutePatternCapturesIsReplacedByTheGroupsNumber) {
    struct row {
        std::string pattern;
        std::string path;
        std::string label;
    };
    // In the nested pattern the outer group covers "aab" and the inner one "aa", and only the
    // outer one is replaced. In the last row the optional group captures nothing, so the path
    // stays as it is.
    for (const auto& [pattern, path, label] : std::vector<row>{
             {"/prod/save", "/prod/save", "/prod/save"},
             {R"(/prod/save/versions/(\d+))", "/prod/save/versions/42", "/prod/save/versions/{1}"},
             {"/prod/players/([^/]+)/gifts/([0-9]+)", "/prod/players/wren@example.com/gifts/7",
              "/prod/players/{1}/gifts/{2}"},
             {"/prod/x/((a+)b)", "/prod/x/aab", "/prod/x/{1}"},
             {"/prod/opt(/more)?", "/prod/opt", "/prod/opt"},
         }) {
        httplib::Request request;
        request.path = path;
        // The match results point into the string that was searched, so the match runs on the
        // request's own path, which lives as long as the results do.
        ASSERT_TRUE(std::regex_match(request.path, request.matches, std::regex(pattern)))
            << pattern;
        EXPECT_EQ(service::route_label(request), label) << pattern;
    }
    httplib::Request unrouted;
    unrouted.path = "/prod/wren@example.com";
    EXPECT_EQ(service::route_label(unrouted), "unmatched");
    // An unknown method is folded into one label, so a client cannot create new series by
    // inventing methods.
    EXPECT_EQ(service::method_label("BREW"), "other");
    EXPECT_EQ(service::method_label("POST"), "POST");
}

TEST(MetricsOptionsTest, AMalformedMetricsAddressIsRefusedBeforeAnythingStarts) {
    temp_dir dir;
    const auto data = (dir.path() / "data").string();
    // These cover a missing port, an empty port, a missing host, a port above 65535, a letter
    // among the digits, an unclosed bracket and an IPv6 address without brackets.
    for (const char* value : {"localhost", "127.0.0.1:", ":9464", "127.0.0.1:70000",
                              "127.0.0.1:94x4", "[::1:9464", "::1:9464", ""}) {
        std::string output;
        EXPECT_EQ(run_service_command({"--data-dir", data, "--metrics-listen", value}, &output), 2)
            << value;
        EXPECT_NE(output.find("--metrics-listen"), std::string::npos) << value << ": " << output;
    }
    std::string output;
    EXPECT_EQ(
        run_service_command(
            {"--data-dir", data, "--port", "9464", "--metrics-listen", "127.0.0.1:9464"}, &output),
        2)
        << "never on the players' port";
    EXPECT_FALSE(std::filesystem::exists(data)) << "nothing was created";
}

TEST(ReadinessTest, AStoppedRedisMakesTheServiceUnreadyUntilItIsBack) {
    // The test stops this server, so it starts its own and leaves the shared one to the other
    // tests.
    redis_server redis;
    temp_dir dir;
    service_process service(dir.path() / "data", {"--leaderboard", redis.url(2)});
    auto client = service.client();
    auto ready = get(client, "/readyz");
    EXPECT_EQ(ready.status, 200);
    EXPECT_EQ(ready.body["parts"], json({{"database", "ready"}, {"leaderboard", "ready"}}));

    redis.stop();
    reply answer;
    // The reply is stored inside the condition, so the body checked next is that of the very
    // answer that ended the wait.
    EXPECT_TRUE(eventually([&] { return (answer = get(client, "/readyz")).status == 503; }));
    EXPECT_EQ(answer.body,
              json({{"status", "not ready"},
                    {"parts", {{"database", "ready"}, {"leaderboard", "not ready"}}}}));
    EXPECT_EQ(get(client, "/healthz").status, 200) << "the process itself still answers";
    // The log line may reach the output a little later than the answer reaches the client, so it
    // is waited for as well.
    EXPECT_TRUE(eventually([&] {
        return service.standard_output().find("the leaderboard is not ready: ") !=
               std::string::npos;
    })) << "the reason goes to the operator's log, not to the caller";

    redis.start();
    // The same service process has to recover by itself; it is not restarted here.
    EXPECT_TRUE(eventually([&] { return get(client, "/readyz").status == 200; }));
}

TEST(ReadinessTest, AStoppedPostgresqlServerMakesTheServiceUnready) {
    if (!testing_postgres()) {
        GTEST_SKIP() << "runs with the PostgreSQL backend, on a cluster of its own";
    }
    temp_dir dir;
    // The destructor stops the cluster even when a failed assertion leaves the test early. It is
    // declared after the temporary folder and so destroyed before it, which means the server has
    // stopped by the time its files are deleted.
    struct own_cluster {
        std::filesystem::path state;
        ~own_cluster() { postgres_server::stop(state); }
    } stopped_at_the_end{dir.path() / "cluster"};
    auto cluster = postgres_server::start(stopped_at_the_end.state);
    cluster->create_database("readiness");
    // The service reads this cluster's password file; the shared cluster's comes back after.
    const char* shared = std::getenv("PGPASSFILE");
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // variable is set again.
    std::string shared_passfile = shared ? shared : "";
    cluster->export_credentials();
    service_process service(dir.path() / "data", {"--database", cluster->url("readiness")});
    if (!shared_passfile.empty()) {
        ::setenv("PGPASSFILE", shared_passfile.c_str(), 1);
    }
    auto client = service.client();
    EXPECT_EQ(get(client, "/readyz").status, 200);

    postgres_server::stop(stopped_at_the_end.state);
    reply answer;
    EXPECT_TRUE(eventually([&] { return (answer = get(client, "/readyz")).status == 503; }));
    // With the ranking in memory there is no leaderboard part, so the database is the only one
    // listed. Health stays at 200, since it speaks only for the process itself.
    EXPECT_EQ(answer.body["parts"], json({{"database", "not ready"}}));
    EXPECT_EQ(get(client, "/healthz").status, 200);
}

}  // namespace
}  // namespace glimmerfen::testing
