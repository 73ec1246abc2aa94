/*
 * Checks how an argument list is joined into one Windows command line, using a single table in
 * both directions. The first test compares the exact text; the second, on Windows only, has the
 * system split the line and expects the original arguments.
 */
#include <gtest/gtest.h>

#include "online/windows_command_line.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <shellapi.h>
#endif

namespace glimmerfen {
namespace {

struct Case {
    std::vector<std::string> arguments;
    std::string line;
};

const Case CASES[] = {
    {{"C:\\Games\\g.exe", "--port", "0"}, R"(C:\Games\g.exe --port 0)"},
    {{"C:\\Program Files\\g.exe", "--data-dir", "C:\\My Games\\"},
     R"("C:\Program Files\g.exe" --data-dir "C:\My Games\\")"},
    {{"g", ""}, R"(g "")"},
    {{"g", "say \"hi\""}, R"(g "say \"hi\"")"},
    {{"g", "a\\\"b"}, R"(g "a\\\"b")"},
    {{"g", "a\\\\b"}, R"(g a\\b)"},
    {{"g", "tab\there"}, "g \"tab\there\""},
};

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsItAndEscapesQuotesAndTheirBackslashes) {
    for (const auto& each : CASES) {
        EXPECT_EQ(windows_command_line(each.arguments), each.line) << each.line;
    }
}

#ifdef _WIN32
TEST(WindowsCommandLine, WindowsSplitsItBackIntoTheSameArguments) {
    for (const auto& each : CASES) {
        std::string line = windows_command_line(each.arguments);
        // Widens char by char, which is right only while the table stays ASCII.
        std::wstring wide(line.begin(), line.end());
        int count = 0;
        wchar_t** split = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(split, nullptr);
        std::vector<std::string> back;
        for (int i = 0; i < count; ++i) {
            std::wstring one = split[i];
            back.emplace_back(one.begin(), one.end());
        }
        LocalFree(split);
        EXPECT_EQ(back, each.arguments) << line;
    }
}
#endif

}  // namespace
}  // namespace glimmerfen
