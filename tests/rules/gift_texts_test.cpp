/*
 * Checks how gift screens turn typed text into amounts and stored JSON into display text. The
 * functions take their input as arguments, except that the gift time also depends on the process's
 * time zone, which a scoped helper sets and puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "environment.h"
#include "rules/text/gift_texts.h"

namespace glimmerfen {
namespace {

// Blanks around the number and one sign are accepted, but nothing else may stand beside the
// digits. Zero and negative numbers are read as amounts, so a caller that needs a positive gift
// has to check that itself. The smallest value has a magnitude one above LARGEST, so it cannot be
// read as a positive number and then negated.
TEST(GiftTexts, OnlyWholeNumbersWithin64BitsAreAmounts) {
    constexpr auto LARGEST = std::numeric_limits<std::int64_t>::max();
    constexpr auto SMALLEST = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* typed;
        std::optional<std::int64_t> amount;
    };
    const Case cases[] = {
        {"1000", 1000},
        {"  42\t", 42},
        {"+7", 7},
        {"-5", -5},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", LARGEST},
        {"-9223372036854775808", SMALLEST},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"+-5", std::nullopt},
        {"- 5", std::nullopt},
        {"+", std::nullopt},
        {"1 000", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"5a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_whole_amount(c.typed), c.amount) << "typed \"" << c.typed << "\"";
    }
}

TEST(GiftTexts, SearchRowsShowLevelAndShortBubbles) {
    EXPECT_EQ(player_level_text(Json::object()), "1");
    EXPECT_EQ(player_level_text({{"level", 7}}), "7");
    EXPECT_EQ(player_bubbles_text(Json::object()), "0");
    EXPECT_EQ(player_bubbles_text({{"bubbles", 0}}), "0");
    EXPECT_EQ(player_bubbles_text({{"bubbles", -250}}), "0");
    EXPECT_EQ(player_bubbles_text({{"bubbles", 999}}), "999");
    EXPECT_EQ(player_bubbles_text({{"bubbles", 1500}}), "1.5K");
    EXPECT_EQ(gift_amount_text({{"amount", 1000}}), "1.0K");
    EXPECT_EQ(gift_amount_text({{"amount", 25}}), "25");
}

// Runs with the local time zone set to a POSIX rule, which needs no zone database.
class InTimeZone {
  public:
    explicit InTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copied before setenv, which may invalidate the pointer that getenv returned.
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            // An unset TZ is not the same as an empty one, so it is removed again.
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

TEST(GiftTexts, GiftTimesAreLocalToTheMinuteOrUnknown) {
    const Json gift{{"timestamp", 1700000000999LL}};  // 2023-11-14 22:13:20.999 UTC
    {
        InTimeZone utc("UTC0");
        EXPECT_EQ(gift_time_text(gift), "2023-11-14 22:13");
    }
    {
        // POSIX offsets count westwards, so -5:30 lies east of UTC: 22:13 + 5:30 passes midnight
        // and gives 03:43 the next day.
        InTimeZone india("IST-5:30");
        EXPECT_EQ(gift_time_text(gift), "2023-11-15 03:43");
    }
    EXPECT_EQ(gift_time_text(Json::object()), "Unknown");
    EXPECT_EQ(gift_time_text({{"timestamp", 0}}), "Unknown");
    EXPECT_EQ(gift_time_text({{"timestamp", nullptr}}), "Unknown");
}

}  // namespace
}  // namespace glimmerfen
