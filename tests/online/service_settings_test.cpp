/*
 * Checks how the service URLs are chosen: environment variables win over config.json, neither
 * being set gives an empty URL, and the leaderboard falls back to the game service. Each
 * config.json is written to the fixture's work folder. The last two tests use text that does not
 * parse and capture standard output, where the problem is reported.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "online/service_settings.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

class SettingsTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The environment belongs to the whole process. Clearing it here removes values inherited
        // from the shell, and clearing it again in TearDown keeps a test's own values out of the
        // next one.
        unsetenv("GAME_SERVICE_URL");
        unsetenv("LEADERBOARD_SERVICE_URL");
    }
    void TearDown() override {
        unsetenv("GAME_SERVICE_URL");
        unsetenv("LEADERBOARD_SERVICE_URL");
        RulesTest::TearDown();
    }
};

TEST_F(SettingsTest, NothingSetMeansTheGameRunsItsOwnService) {
    EXPECT_EQ(read_service_settings().game_service_url, "");
}

TEST_F(SettingsTest, TheEnvironmentWinsOverConfigJson) {
    test::write_file(work_dir() / "config.json",
                     R"({"game_service_url": "https://game.example",
                         "leaderboard_service_url": "https://board.example"})");
    auto settings = read_service_settings();
    EXPECT_EQ(settings.game_service_url, "https://game.example");
    EXPECT_EQ(settings.leaderboard_service_url, "https://board.example");

    // config.json is still in place, so these values have to beat it. The final 1 lets setenv
    // replace an existing value.
    setenv("GAME_SERVICE_URL", "http://10.0.0.2:8080", 1);
    setenv("LEADERBOARD_SERVICE_URL", "http://10.0.0.3:8080", 1);
    settings = read_service_settings();
    EXPECT_EQ(settings.game_service_url, "http://10.0.0.2:8080");
    EXPECT_EQ(settings.leaderboard_service_url, "http://10.0.0.3:8080");
}

TEST_F(SettingsTest, TheLeaderboardDefaultsToTheGameService) {
    // The trailing slash is dropped and the empty leaderboard URL takes the trimmed result.
    // service_url then adds /prod, so "/save" ends up as /prod/save without a double slash.
    auto endpoints = complete_endpoints({"https://game.example/", ""});
    EXPECT_EQ(endpoints.game_service_url, "https://game.example");
    EXPECT_EQ(endpoints.leaderboard_service_url, "https://game.example");
    EXPECT_EQ(service_url(endpoints.game_service_url, "/save"), "https://game.example/prod/save");
}

TEST_F(SettingsTest, AnUnreadableConfigIsTreatedAsEmpty) {
    test::write_file(work_dir() / "config.json", "{not json");
    // Keeps the report out of the test's output; only the empty result matters here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_service_settings().game_service_url, "");
    testing::internal::GetCapturedStdout();
}

TEST_F(SettingsTest, ABrokenConfigIsReportedWithoutQuotingItsSecret) {
    // An unclosed string: the JSON parser's own message would quote it.
    test::write_file(work_dir() / "config.json", R"({"aws_secret_access_key": "wJalrSECRETKEY})");
    testing::internal::CaptureStdout();
    read_service_settings();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("config.json is not a JSON object"), std::string::npos) << printed;
    // Looks for just a part of the value, so a message quoting no more than the text near the
    // error would fail too.
    EXPECT_EQ(printed.find("SECRETKEY"), std::string::npos) << printed;
}

}  // namespace
}  // namespace glimmerfen
