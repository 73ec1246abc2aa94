// The marker that operator commands touch is how a running service learns of a restriction made
// from outside; a change it misses leaves a player banned or unbanned until the service restarts.
#include <gtest/gtest.h>

#include <filesystem>

#include "restriction_watch.h"
#include "service_process.h"

namespace glimmerfen::testing {
namespace {

TEST(RestrictionMarkerTest, EveryChangeIsSeenEvenWhenTheFileTimeDoesNotMove) {
    temp_dir dir;
    auto data_dir = dir.path().string();
    service::note_restriction_change(data_dir);
    auto marker = dir.path() / "restrictions-changed";
    auto same_second = std::filesystem::last_write_time(marker);
    service::restriction_marker_news news(data_dir);
    EXPECT_FALSE(news.take_news().restrictions_changed);
    for (int change = 1; change <= 3; ++change) {
        service::note_restriction_change(data_dir);
        // As on a system that keeps file times to the second: a restriction set and lifted
        // within one second leaves the time where it was.
        std::filesystem::last_write_time(marker, same_second);
        EXPECT_TRUE(news.take_news().restrictions_changed) << "change " << change;
        EXPECT_FALSE(news.take_news().restrictions_changed) << "change " << change;
    }
}

}  // namespace
}  // namespace glimmerfen::testing
