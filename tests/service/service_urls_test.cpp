/*
 * Checks how the database and leaderboard addresses of the command line are accepted, refused and
 * printed. No service is started: parse_run calls the command-line parser directly, and
 * usage_error_of turns a refusal into its message. Tests with a password in the address also check
 * that the message does not repeat it.
 */
#include <gtest/gtest.h>

#include "options.h"
#include "service_urls.h"

namespace glimmerfen::service {
namespace {

run_options parse_run(std::vector<const char*> args) {
    // The parser expects the program's name first, as main would pass it. If the arguments select
    // something other than a run, std::get throws and the test fails.
    args.insert(args.begin(), "glimmerfen-service");
    return std::get<run_options>(parse_command_line(static_cast<int>(args.size()), args.data()));
}

// Accepted arguments answer "", so comparing with "" shows a missing refusal. Exceptions other
// than usage_error pass through.
std::string usage_error_of(std::vector<const char*> args) {
    try {
        parse_run(std::move(args));
    } catch (const usage_error& error) {
        return error.what();
    }
    return "";
}

TEST(DatabaseUrl, AcceptsAddressesWithoutPassword) {
    // The third address names a password file, which is allowed because the password itself is
    // absent. The fourth has no host and gives a socket folder as a parameter.
    for (const char* url :
         {"postgresql://db.example.org:5432/glimmerfen", "postgres://127.0.0.1/glimmerfen",
          "postgresql://game@db:5433/glimmerfen?sslmode=require&passfile=/etc/pg/pass",
          "postgresql:///glimmerfen?host=/run/postgresql"}) {
        SCOPED_TRACE(url);
        auto options = parse_run({"--database", url});
        EXPECT_EQ(options.database_url, url);
    }
}

TEST(DatabaseUrl, RefusesPasswordsWithoutRepeatingThem) {
    // A password can stand before the '@' or among the parameters. %77 is 'w', so pass%77ord is
    // "password" once decoded and must be caught as well.
    for (const char* url :
         {"postgresql://game:s3cretword@db:5432/glimmerfen",
          "postgresql://db/glimmerfen?sslmode=require&password=s3cretword",
          "postgresql://db/glimmerfen?pass%77ord=s3cretword", "postgres://:s3cretword@db/g"}) {
        SCOPED_TRACE(url);
        auto message = usage_error_of({"--database", url});
        EXPECT_NE(message.find("PGPASSWORD"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cretword"), std::string::npos) << message;
    }
    // Another scheme and a plain file path are refused too; here the wording does not matter.
    EXPECT_NE(usage_error_of({"--database", "mysql://db/x"}), "");
    EXPECT_NE(usage_error_of({"--database", "/var/lib/glimmerfen.db"}), "");
}

TEST(DatabaseUrl, PrintsNeitherUserNorParameters) {
    // The user and the parameters are dropped while the port stays; the short scheme postgres is
    // printed as postgresql.
    EXPECT_EQ(printable_database_url("postgresql://game@db:5432/glimmerfen?sslmode=require"),
              "postgresql://db:5432/glimmerfen");
    EXPECT_EQ(printable_database_url("postgres://db/glimmerfen"), "postgresql://db/glimmerfen");
}

TEST(LeaderboardUrl, ParsesHostPortAndDatabase) {
    struct row {
        const char* url;
        const char* host;
        int port;
        int db;
    };
    // The second row shows the defaults, port 6379 and database 0. In the third the brackets
    // belong to the address syntax, so the host is "::1" without them.
    for (auto [url, host, port, db] : {row{"redis://127.0.0.1:6390/2", "127.0.0.1", 6390, 2},
                                       row{"redis://cache.internal", "cache.internal", 6379, 0},
                                       row{"redis://[::1]:7000/", "::1", 7000, 0}}) {
        SCOPED_TRACE(url);
        auto endpoint = parse_redis_url(url);
        EXPECT_EQ(endpoint.host, host);
        EXPECT_EQ(endpoint.port, port);
        EXPECT_EQ(endpoint.db, db);
        EXPECT_EQ(parse_run({"--leaderboard", url}).leaderboard_url, url);
    }
    // Printing puts the brackets back, without which the port could not be told from the IPv6
    // address, and writes database 0 out.
    EXPECT_EQ(printable_redis_url(parse_redis_url("redis://[::1]:7000")), "redis://[::1]:7000/0");
}

TEST(LeaderboardUrl, RefusesMalformedAddresses) {
    // Ports 0 and 99999 lie outside 1 to 65535, and 63x9 must not be read as 63.
    for (const char* url : {"http://cache:6379", "redis://", "redis://:6379", "redis://cache:0",
                            "redis://cache:99999", "redis://cache:63x9", "redis://cache/x",
                            "redis://:secret@cache:6379", "redis://cache?db=1"}) {
        SCOPED_TRACE(url);
        auto message = usage_error_of({"--leaderboard", url});
        EXPECT_NE(message, "");
        EXPECT_EQ(message.find("secret"), std::string::npos);
    }
}

TEST(ServiceHelp, TellsWhereCredentialsComeFromAndThatTheRankingIsOneInstance) {
    std::string help = usage_text();
    EXPECT_NE(help.find("--database URL"), std::string::npos);
    EXPECT_NE(help.find("PGPASSWORD"), std::string::npos);
    EXPECT_NE(help.find("ONE instance"), std::string::npos);
}

}  // namespace
}  // namespace glimmerfen::service
