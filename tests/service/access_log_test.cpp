/*
 * Runs the service as a separate process with an access log and reads back what it wrote. One test
 * sends eight requests of different outcomes, then checks the form of every new line, the set of
 * labels, the absence of personal data and the file's mode. The other gives a path that cannot be
 * opened and expects the start to fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "service_api.h"

namespace glimmerfen::testing {
namespace {

const std::string WREN = "wren@example.com";

// A file that cannot be opened yields an empty list, which the caller's check of the line count
// then reports.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AccessLogTest, EachRequestAppendsAJsonLineOfLabelsAndNothingSecret) {
    temp_dir dir;
    auto log = dir.path() / "access.log";
    {
        // Left by an earlier run with a mode too wide: kept, and narrowed.
        std::ofstream earlier(log);
        // The enclosing block closes the stream, so this line is on disk before the service opens
        // the file. Its newline keeps the first new entry on a line of its own.
        earlier << "{\"earlier\":true}\n";
    }
    ::chmod(log.c_str(), 0644);

    service_process service(dir.path() / "data", {"--access-log", log.string()});
    auto client = service.client();
    auto token = create_player(service, WREN, "Wren");
    auto code = last_code_for(service, WREN);
    ASSERT_EQ(
        post(client, "/prod/save", {{"userId", WREN}, {"gameState", {{"bubbleCount", "7"}}}}, token)
            .status,
        200);
    ASSERT_EQ(get(client, with_user("/prod/save", WREN), token).status, 200);
    // The wrong password contains GOOD_PASSWORD, so the search for secrets below would also find a
    // logged failed attempt.
    ASSERT_EQ(
        post(client, "/prod/auth/login", {{"email", WREN}, {"password", "not-" + GOOD_PASSWORD}})
            .status,
        401);
    // The address in the path and the code in the query must both vanish: an unknown path is
    // logged only as "unmatched".
    ASSERT_EQ(get(client, "/prod/search/" + WREN + "?query=" + code).status, 404);
    ASSERT_EQ(get(client, "/healthz").status, 200);

    // register, confirm, login, save, fetch, wrong login, unknown path, health.
    // Each line is written before its answer goes out.
    auto lines = lines_of(log);
    ASSERT_EQ(lines.size(), 1u + 8u) << text_of(log);
    EXPECT_EQ(lines[0], "{\"earlier\":true}") << "the file is appended to";

    static const std::regex TIME(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");
    std::multiset<std::string> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto entry = json::parse(lines[i]);
        std::vector<std::string> keys;
        for (const auto& item : entry.items()) {
            keys.push_back(item.key());
        }
        // Comparing whole lists refuses an extra key as well as a missing one, and fixes the
        // order.
        EXPECT_EQ(keys, (std::vector<std::string>{"time", "method", "route", "status",
                                                  "duration_ms", "bytes"}))
            << lines[i];
        EXPECT_TRUE(std::regex_match(entry["time"].get<std::string>(), TIME)) << lines[i];
        EXPECT_GE(entry["duration_ms"].get<double>(), 0.0) << lines[i];
        EXPECT_GT(entry["bytes"].get<std::int64_t>(), 0) << lines[i];
        seen.insert(entry["method"].get<std::string>() + " " + entry["route"].get<std::string>() +
                    " " + std::to_string(entry["status"].get<int>()));
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{
                        "POST /prod/auth/register 200", "POST /prod/auth/confirm 200",
                        "POST /prod/auth/login 200", "POST /prod/save 200", "GET /prod/save 200",
                        "POST /prod/auth/login 401", "GET unmatched 404", "GET /healthz 200"}));

    // The raw text is searched, not the parsed fields, so a leak anywhere in a line is found.
    // "wren%40" covers the address in its URL-encoded form.
    auto text = text_of(log);
    for (const auto& secret : {WREN, std::string("wren%40"), GOOD_PASSWORD, token, code,
                               std::string("userId"), std::string("query")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 shows that the 0644 set before the start was
    // narrowed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AccessLogTest, AnAccessLogThatCannotBeOpenedStopsTheStartWithTheReason) {
    temp_dir dir;
    // The parent folder does not exist, so the log cannot be created.
    auto missing = dir.path() / "no-such-folder" / "access.log";
    std::string output;
    EXPECT_EQ(run_service_command({"--port", "0", "--data-dir", (dir.path() / "data").string(),
                                   "--access-log", missing.string()},
                                  &output),
              1);
    EXPECT_NE(output.find("cannot open the access log " + missing.string()), std::string::npos)
        << output;
}

}  // namespace
}  // namespace glimmerfen::testing
