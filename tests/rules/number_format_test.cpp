/*
 * Checks the text of the short K, M, B and T form and of comma-grouped numbers against fixed
 * expected strings.
 */
#include <gtest/gtest.h>

#include "rules/text/number_format.h"

namespace glimmerfen {
namespace {

TEST(NumberFormat, ShortFormTable) {
    struct Case {
        double input;
        const char* expected;
    };
    // Below 1000 the fraction is cut off, while from 1000 up one decimal is rounded. The suffix is
    // chosen before rounding, so 999999 gives 1000.0K instead of 1.0M.
    const Case cases[] = {
        {0, "0"},       {999, "999"},        {999.9, "999"}, {-3.7, "-3"},
        {1000, "1.0K"}, {1050, "1.1K"},      {1250, "1.2K"}, {999999, "1000.0K"},
        {1e6, "1.0M"},  {3456789, "3.5M"},   {1e9, "1.0B"},  {2.25e9, "2.2B"},
        {1e12, "1.0T"}, {7.5e15, "7500.0T"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.input), c.expected) << "input " << c.input;
    }
}

TEST(NumberFormat, ThousandsSeparators) {
    EXPECT_EQ(format_thousands(0), "0");
    EXPECT_EQ(format_thousands(999), "999");
    EXPECT_EQ(format_thousands(1234567), "1,234,567");
    EXPECT_EQ(format_thousands(-1234), "-1,234");
    EXPECT_EQ(format_grouped(1234.5, 2), "1,234.50");
    EXPECT_EQ(format_grouped(15.6, 2), "15.60");
    EXPECT_EQ(format_grouped(-1234567.125, 1), "-1,234,567.1");
}

}  // namespace
}  // namespace glimmerfen
