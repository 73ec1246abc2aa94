// The systemd unit that service/README.md tells operators to install.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "service_process.h"

namespace glimmerfen::testing {
namespace {

const std::string INSTALLED_BINARY = "/usr/local/bin/glimmerfen-service";

// The path comes from a macro set at build time. A file that cannot be opened yields an empty
// string, which the first test turns into a failure naming the path.
std::string unit_text() {
    std::ifstream in(GLIMMERFEN_SERVICE_UNIT);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares whole lines, so a commented-out "#PrivateTmp=yes" does not count as "PrivateTmp=yes",
// and "CapabilityBoundingSet=" matches only when nothing follows the equals sign.
bool has_line(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

TEST(DeployUnitTest, TheUnitSandboxesTheServiceAndStartsItOnItsStateDirectory) {
    auto unit = unit_text();
    ASSERT_FALSE(unit.empty()) << GLIMMERFEN_SERVICE_UNIT;
    for (const auto* line :
         {"DynamicUser=yes", "StateDirectory=glimmerfen-service", "ProtectSystem=strict",
          "ProtectHome=yes", "PrivateTmp=yes", "NoNewPrivileges=yes", "Restart=on-failure",
          "CapabilityBoundingSet=", "EnvironmentFile=-/etc/glimmerfen/service.env"}) {
        EXPECT_TRUE(has_line(unit, line)) << line;
    }
    // These settings share a line with other arguments, so they are searched as substrings. The
    // trailing space stops a longer program name from matching.
    EXPECT_NE(unit.find("ExecStart=" + INSTALLED_BINARY + " "), std::string::npos);
    EXPECT_NE(unit.find("--data-dir /var/lib/glimmerfen-service"), std::string::npos);
    // Pins the metrics listener to loopback but leaves the port free to change.
    EXPECT_NE(unit.find("--metrics-listen 127.0.0.1:"), std::string::npos);
}

// systemd-analyze verify reads the unit as systemd would and needs no running systemd, but it
// insists that ExecStart names an existing program: a copy points at the binary just built.
TEST(DeployUnitTest, SystemdAnalyzeVerifiesTheUnit) {
    if (std::system("command -v systemd-analyze > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    }
    temp_dir dir;
    auto unit = unit_text();
    auto at = unit.find(INSTALLED_BINARY);
    ASSERT_NE(at, std::string::npos);
    // Replaces the first occurrence only, which must therefore be the one in ExecStart.
    unit.replace(at, INSTALLED_BINARY.size(), service_binary());
    auto copy = dir.path() / "glimmerfen-service.service";
    // The temporary stream closes at the end of this statement, so the copy is fully written
    // before systemd-analyze reads it.
    std::ofstream(copy) << unit;

    auto report = dir.path() / "verify.txt";
    auto command = "systemd-analyze verify " + copy.string() + " > " + report.string() + " 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(report);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
    // Checked apart from the exit status, so that a complaint printed alongside a status of 0
    // still fails the test.
    EXPECT_EQ(said, "") << "warnings about the unit";
}

}  // namespace
}  // namespace glimmerfen::testing
