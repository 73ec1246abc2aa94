/*
 * Runs the update check against a local host that serves a version text, a program and its
 * signature. The fixture lays out a small installed game in the work folder, publish decides what
 * the host offers, and check runs the whole flow with scripted answers in place of a player.
 * Results are judged from outside: by the requests the host saw, the failure lines in debug.log
 * and the files left in the install folder. The replacement scripts also have tests of their own,
 * which compare the Windows text and run the script on the system at hand.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <thread>

#include "online/update_check.h"
#include "online/update_script.h"
#include "rules/support/paths.h"
#include "rules/support/platform_paths.h"
#include "rules_fixture.h"
#include "update_host.h"

namespace glimmerfen::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 25 bytes of script and 200,000 of filler: 200,025 in all, twice the limit set in the test of
// oversized downloads.
const std::string NEW_PROGRAM = "#!/bin/sh\necho new build\n" + std::string(200'000, 'x');

// Each object makes a new Ed25519 pair, so a signature by one does not verify with the public key
// of another.
struct KeyPair {
    PublisherKey public_key{};
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES] = {};
    KeyPair() {
        // sodium_init returns 0 the first time, 1 when the library is already set up and a
        // negative number on failure. A second KeyPair in the same process gets 1, so testing for
        // 0 would be wrong.
        EXPECT_EQ(sodium_init() >= 0, true);
        crypto_sign_keypair(public_key.data(), secret_key);
    }
    std::string sign(const std::string& message) const {
        // A detached signature has a fixed length, so the buffer is sized beforehand and no length
        // is asked for. The result is binary and may contain zero bytes.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_key);
        return signature;
    }
};

// Takes the player's place: the test sets the answers beforehand, and the calls leave their
// arguments and counts here to be checked afterwards.
class ScriptedPrompts : public UpdatePrompts {
  public:
    bool answer_yes = true;
    std::uint64_t cancel_after = 0;  // bytes; 0: never cancels
    int offers = 0;
    std::string offered_current, offered_new;
    std::uint64_t last_done = 0, last_total = 0;
    int started = 0;

    bool offer_update(const std::string& current, const std::string& offered) override {
        ++offers;
        offered_current = current;
        offered_new = offered;
        return answer_yes;
    }
    bool download_progress(std::uint64_t done, std::uint64_t total) override {
        last_done = done;
        last_total = total;
        // False asks for the download to stop. With cancel_after at 1, a report of 0 bytes lets it
        // go on and the first report of 1 byte or more ends it.
        return cancel_after == 0 || done < cancel_after;
    }
    void download_finished() override {}
    void update_started() override { ++started; }
};

class UpdateCheckTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        install_dir = work_dir() / "install";
        fs::create_directories(install_dir);
        // A short text in place of a program, so that reading the file tells which build is
        // installed.
        write_file(install_dir / "glimmerfen", "old build");
        write_file(install_dir / "version.txt", "1.0.0\n");
        setup.host_url = host.url();
        setup.program = install_dir / "glimmerfen";
        setup.version_file = install_dir / "version.txt";
        setup.script = work_dir() / update_script_name();
        setup.key = keys.public_key;
        // Kept low because the stalled download has to wait this long before it is given up.
        setup.program_limits.stall_seconds = 2;
    }

    void publish(const std::string& version, const std::string& program,
                 const std::string& signature) {
        // The paths on the host are the same whatever the program is called locally; here
        // Glimmerfen.exe is fetched for a file named glimmerfen.
        host.serve("/version.txt", {200, version});
        host.serve("/Glimmerfen.exe", {200, program});
        host.serve("/Glimmerfen.exe.sig", {200, signature});
    }

    bool check() { return run_update_check(setup, prompts); }

    // Cuts each line at the marker, so whatever the log puts in front of it does not matter. The
    // log grows during a test: back() is the newest failure, and size() counts the failures so
    // far.
    std::vector<std::string> failures() {
        std::vector<std::string> found;
        for (const auto& line : file_lines("debug.log")) {
            if (line.find("Update check failed: ") != std::string::npos) {
                found.push_back(line.substr(line.find("Update check failed: ")));
            }
        }
        return found;
    }

    // Nothing of a refused update is left, and the installed game is as it was.
    void expect_untouched() {
        EXPECT_FALSE(fs::exists(install_dir / "glimmerfen.new"));
        EXPECT_FALSE(fs::exists(install_dir / "glimmerfen.backup"));
        EXPECT_FALSE(fs::exists(setup.script));
        EXPECT_EQ(read_file(install_dir / "glimmerfen"), "old build");
        EXPECT_EQ(read_file(install_dir / "version.txt"), "1.0.0\n");
    }

    // The steady clock keeps changes of the system time out of the measurement. The check itself
    // is expected to return false.
    double seconds_of_check() {
        auto start = Clock::now();
        EXPECT_FALSE(check());
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    UpdateHost host;
    KeyPair keys;
    ScriptedPrompts prompts;
    UpdateSetup setup;
    fs::path install_dir;
};

// Finds a port on which nobody listens. Binding with port 0 lets the system choose a free one,
// getsockname tells which, and closing the socket gives it up again, so that a connection there is
// refused. The number should be used at once, as another process may take it.
int closed_port() {
    socket_t probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    httplib::detail::close_socket(probe);
    // The address holds the port in network byte order.
    return ntohs(address.sin_port);
}

TEST_F(UpdateCheckTest, SameVersionApartFromWhiteSpaceOffersNothingAfterOneRequest) {
    // Both sides are trimmed before they are compared: this text and the local "1.0.0\n" both come
    // down to 1.0.0. A properly signed program is on offer, so only the equal version can be what
    // stops the check.
    publish("  1.0.0 \r\n", NEW_PROGRAM, keys.sign(NEW_PROGRAM));
    EXPECT_FALSE(check());
    EXPECT_EQ(prompts.offers, 0);
    EXPECT_EQ(host.requested(), std::vector<std::string>{"/version.txt"});
    EXPECT_TRUE(failures().empty());
}

TEST_F(UpdateCheckTest, RepliesThatAreNoVersionOfferNothingAndLogTheStatus) {
    struct Case {
        int status;
        std::string body;
        std::string logged;
    };
    // The first two bodies would be a newer version, so the status alone has to refuse them. The
    // others arrive with status 200 and have to fail by their text: empty, spread over several
    // lines, 65 characters long, or holding a control character.
    const std::vector<Case> cases = {
        {404, "1.1.0", "Update check failed: HTTP 404"},
        {500, "1.1.0", "Update check failed: HTTP 500"},
        {200, "", "Update check failed: HTTP 200"},
        {200, "<html>\n<body>1.1.0</body>\n</html>", "Update check failed: HTTP 200"},
        {200, std::string(65, '1'), "Update check failed: HTTP 200"},
        {200, "1.1\x01", "Update check failed: HTTP 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        host.serve("/version.txt", {c.status, c.body});
        EXPECT_FALSE(check());
        ASSERT_FALSE(failures().empty());
        EXPECT_EQ(failures().back(), c.logged);
    }
    EXPECT_EQ(prompts.offers, 0);
    // Six checks, six lines: each failure is logged exactly once.
    EXPECT_EQ(failures().size(), cases.size());
    expect_untouched();
}

TEST_F(UpdateCheckTest, UnreachableOrSlowHostFailsWithinTheVersionTimeOut) {
    setup.host_url = "http://127.0.0.1:" + std::to_string(closed_port());
    // A refused connection has to be reported at once and not sit out the time-out.
    EXPECT_LT(seconds_of_check(), 1.0);

    setup.host_url = host.url();
    // The reply comes after 6 seconds. Giving up before 5.9 shows that the check did not wait for
    // it, and taking more than 4.5 shows that it ran into the time-out and did not fail early for
    // another reason.
    host.serve("/version.txt", {200, "1.1.0", std::chrono::seconds(6)});
    double waited = seconds_of_check();
    EXPECT_GT(waited, 4.5);
    EXPECT_LT(waited, 5.9);
    EXPECT_EQ(prompts.offers, 0);
    EXPECT_EQ(failures().size(), 2u);
}

// The game reads its version where its resources are and writes the replacement script where it
// was started; no host set means no check at all.
class GameUpdateSetupTest : public RulesTest {
  protected:
    void TearDown() override {
        unsetenv("UPDATE_HOST_URL");
        RulesTest::TearDown();
    }
};

TEST_F(GameUpdateSetupTest, TheRunningGameUsesItsResourceVersionAndItsWorkingFolder) {
    unsetenv("UPDATE_HOST_URL");
    EXPECT_FALSE(game_update_setup()) << "no host in the settings";

    // Both slashes at the end have to go, since the paths requested from the host begin with one
    // of their own.
    setenv("UPDATE_HOST_URL", "https://updates.example.org/glimmerfen//", 1);
    auto setup = game_update_setup();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->host_url, "https://updates.example.org/glimmerfen");
    EXPECT_EQ(setup->program, executable_path());
    EXPECT_EQ(setup->version_file, resource_dir() / "version.txt");
    EXPECT_EQ(setup->script.filename(), update_script_name());
    // Asks the file system whether both are the same folder, because one folder can be written in
    // different ways, for example through a symbolic link.
    EXPECT_TRUE(fs::equivalent(setup->script.parent_path(), work_dir()));
#ifdef _WIN32
    EXPECT_STREQ(update_script_name(), "update.bat");
#else
    EXPECT_STREQ(update_script_name(), "update.sh");
#endif
}

TEST_F(UpdateCheckTest, MissingLocalVersionFailsAtOnceWithoutAsking) {
    fs::remove(install_dir / "version.txt");
    publish("1.1.0", NEW_PROGRAM, keys.sign(NEW_PROGRAM));
    EXPECT_FALSE(check());
    // Without a local version there is nothing to compare with, so the check has to end before its
    // first request, even though an update is published.
    EXPECT_TRUE(host.requested().empty());
    ASSERT_EQ(failures().size(), 1u);
}

TEST_F(UpdateCheckTest, AnsweringNoDownloadsNothing) {
    publish("1.1.0", NEW_PROGRAM, keys.sign(NEW_PROGRAM));
    prompts.answer_yes = false;
    EXPECT_FALSE(check());
    EXPECT_EQ(prompts.offers, 1);
    // The prompt gets trimmed text: version.txt holds "1.0.0\n", and the player is shown 1.0.0.
    EXPECT_EQ(prompts.offered_current, "1.0.0");
    EXPECT_EQ(prompts.offered_new, "1.1.0");
    // Neither the program nor its signature may be fetched before the player has agreed.
    EXPECT_EQ(host.requested(), std::vector<std::string>{"/version.txt"});
    expect_untouched();
}

// The tests take the disappearance of the script as the sign that it has finished. The last look
// at the file decides, so one that vanishes during the final pause still counts as gone.
bool wait_until_gone(const fs::path& file, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (fs::exists(file) && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !fs::exists(file);
}

TEST_F(UpdateCheckTest, SignedUpdateIsInstalledByTheScriptAndNotOfferedAgain) {
    publish("1.1.0\n", NEW_PROGRAM, keys.sign(NEW_PROGRAM));
    // True means that the script was started and the game should now end so that its file can be
    // replaced.
    ASSERT_TRUE(check());
    EXPECT_EQ(prompts.started, 1);
    EXPECT_EQ(prompts.last_done, NEW_PROGRAM.size());
    EXPECT_EQ(prompts.last_total, NEW_PROGRAM.size());

    // Until the game has ended and the script has run, the version stays the old one.
    const fs::path downloaded = install_dir / "glimmerfen.new";
    // Read while the script is still waiting. It must not move any file before the game has had
    // time to end, so the download has to be complete and still under its temporary name.
    EXPECT_EQ(read_file(downloaded), NEW_PROGRAM);
#ifndef _WIN32
    // A newly written file normally has no execute permission. It must be set on the download, or
    // the replaced game could not be started.
    EXPECT_NE(fs::status(downloaded).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
    EXPECT_EQ(read_file(install_dir / "version.txt"), "1.0.0\n");
    ASSERT_TRUE(fs::exists(setup.script));

    ASSERT_TRUE(wait_until_gone(setup.script, std::chrono::seconds(10)));
    EXPECT_EQ(read_file(install_dir / "glimmerfen.backup"), "old build");
    EXPECT_EQ(read_file(install_dir / "glimmerfen"), NEW_PROGRAM);
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(read_file(install_dir / "version.txt"), "1.1.0\n");
    EXPECT_TRUE(failures().empty());

    // The script has written 1.1.0 to version.txt, which now equals the host's version, so the
    // count of offers stays at 1.
    EXPECT_FALSE(check());
    EXPECT_EQ(prompts.offers, 1);
}

TEST_F(UpdateCheckTest, RefusedDownloadsLeaveNothingBehind) {
    struct Case {
        std::string name;
        UpdateHost::File program;
        std::string signature;
        std::string logged;
    };
    std::string tampered = NEW_PROGRAM;
    // Index 10 is the "e" of "echo", right after the ten bytes of the first line. The length stays
    // the same, so only the signature can reveal the change.
    tampered[10] = 'X';
    KeyPair stranger;
    // The first three cases differ in what is wrong but share one message. The shortened signature
    // keeps 32 of its 64 bytes and has to be refused like a wrong one. In the last case the flag
    // makes the host stall the transfer.
    const std::vector<Case> cases = {
        {"tampered",
         {200, tampered},
         keys.sign(NEW_PROGRAM),
         "Update check failed: the download's signature does not match the publisher's key"},
        {"signed by another key",
         {200, NEW_PROGRAM},
         stranger.sign(NEW_PROGRAM),
         "Update check failed: the download's signature does not match the publisher's key"},
        {"signature cut short",
         {200, NEW_PROGRAM},
         keys.sign(NEW_PROGRAM).substr(0, 32),
         "Update check failed: the download's signature does not match the publisher's key"},
        {"program missing",
         {404, "Not Found"},
         keys.sign(NEW_PROGRAM),
         "Update check failed: HTTP 404 for the program"},
        {"stalled",
         {200, NEW_PROGRAM, {}, true},
         keys.sign(NEW_PROGRAM),
         "Update check failed: download stalled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish("1.1.0", "", c.signature);
        // Replaces the empty program that publish has just served, because publish can only offer
        // one with status 200.
        host.serve("/Glimmerfen.exe", c.program);
        EXPECT_FALSE(check());
        ASSERT_FALSE(failures().empty());
        EXPECT_EQ(failures().back(), c.logged);
        // Checked after each case, so that leftovers are blamed on the download that caused them.
        expect_untouched();
    }
    EXPECT_EQ(prompts.started, 0);
}

TEST_F(UpdateCheckTest, OversizedOrCancelledDownloadIsDeleted) {
    publish("1.1.0", NEW_PROGRAM, keys.sign(NEW_PROGRAM));
    // Half the size of the program on offer, so the download has to be cut off on the way and its
    // partial file deleted.
    setup.program_limits.max_bytes = 100'000;
    EXPECT_FALSE(check());
    EXPECT_EQ(failures().back(), "Update check failed: download larger than 100000 bytes");
    expect_untouched();

    // Zero lifts the size limit, which leaves the cancelled prompt as the only reason to stop.
    setup.program_limits.max_bytes = 0;
    prompts.cancel_after = 1;
    EXPECT_FALSE(check());
    EXPECT_EQ(failures().back(), "Update check failed: download cancelled");
    expect_untouched();
}

TEST(WindowsUpdateScript, QuotesEveryPathDoublesPercentSignsAndRefusesWhatCmdCannotTake) {
    // In quotes cmd takes &, the parentheses and ^ as plain text, and ! as well while delayed
    // expansion is off. A percent sign keeps its meaning even there, so 100% has to be written as
    // 100%%.
    const std::string folder = R"(C:\Games\100% fun & (more) ^!)";
    UpdatePaths paths{folder + R"(\Glimmerfen.exe)", folder + R"(\Glimmerfen.exe.backup)",
                      folder + R"(\Glimmerfen.exe.new)", folder + R"(\version.txt)"};
    // Has an opening quote but no closing one; each use below adds the rest of the path and closes
    // it.
    const std::string shown = R"("C:\Games\100%% fun & (more) ^!)";
    const std::string program = shown + R"(\Glimmerfen.exe")";
    const std::string backup = shown + R"(\Glimmerfen.exe.backup")";
    // The order of the steps protects the installed game. If the old program is still in place
    // after the first move, the script ends with nothing replaced. If the new one does not arrive,
    // the backup is moved back. The version text is replaced only once the new program is there,
    // so it does not name a build that was never installed. The script deletes itself last.
    const std::string lines[] = {
        "@echo off",
        "chcp 65001 >nul",
        "setlocal DisableDelayedExpansion",
        "timeout /t 2 /nobreak >nul",
        "move /y " + program + " " + backup + " >nul",
        "if exist " + program + " goto end",
        "move /y " + shown + R"(\Glimmerfen.exe.new" )" + program + " >nul",
        "if not exist " + program + " goto restore",
        "move /y " + shown + R"(\version.txt.new" )" + shown + R"(\version.txt" >nul)",
        "goto end",
        ":restore",
        "move /y " + backup + " " + program + " >nul",
        ":end",
        "del " + shown + R"(\update.bat")",
    };
    std::string expected;
    for (const std::string& line : lines) {
        expected += line + "\r\n";
    }
    EXPECT_EQ(windows_update_script(paths, folder + R"(\update.bat)"), expected);

    // A double quote would end the quoted path and a line break would start a new command. Neither
    // can be written inside a quoted path, so an exception has to come instead of a script. The
    // other paths stay valid, which leaves this one as the cause.
    for (const std::string bad : {R"(C:\a"b\G.exe)", "C:\\a\nb\\G.exe"}) {
        paths.program = bad;
        EXPECT_THROW(windows_update_script(paths, folder + R"(\update.bat)"), std::invalid_argument)
            << bad;
    }
}

#ifdef _WIN32
// cmd itself runs the script: a folder holding every character cmd gives a meaning to, and a
// download that vanished before the script ran, which must leave the old program in place.
TEST(WindowsUpdateScript, RunsInAFolderOfCmdCharactersAndPutsTheOldProgramBackOnFailure) {
    struct Case {
        const char* name;
        bool download_present;
        const char* program_after;
        const char* version_after;
    };
    // Without the download the second move fails and the script takes its restore branch: the old
    // program returns from the backup, and the version stays at 1.0.
    for (const Case& c :
         {Case{"replaced", true, "new", "2.0\n"}, Case{"download gone", false, "old", "1.0\n"}}) {
        SCOPED_TRACE(c.name);
        auto folder =
            fs::temp_directory_path() / ("glimmerfen 100% fun & (more) ^! " + std::string(c.name));
        // Clears what an interrupted earlier run may have left, since the folder name is the same
        // each time.
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_file(folder / "Glimmerfen.exe", "old");
        if (c.download_present) {
            write_file(folder / "Glimmerfen.exe.new", "new");
        }
        write_file(folder / "version.txt", "1.0\n");
        auto paths = update_paths_for(folder / "Glimmerfen.exe", folder / "version.txt");
        start_update_script(folder / "update.bat", paths, "2.0");
        ASSERT_TRUE(wait_until_gone(folder / "update.bat", std::chrono::seconds(20)));
        EXPECT_EQ(read_file(folder / "Glimmerfen.exe"), c.program_after);
        EXPECT_EQ(read_file(folder / "version.txt"), c.version_after);
        EXPECT_FALSE(fs::exists(folder / "Glimmerfen.exe.new"));
        // cmd may still be ending in the folder, which Windows does not let go of until then.
        std::error_code busy;
        // The comma runs remove_all before each test of busy. With 100 pauses of 50 ms, it gives
        // up after about five seconds and does not fail the test.
        for (int tries = 0; fs::remove_all(folder, busy), busy && tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}
#endif

#ifndef _WIN32
TEST(PosixUpdateScript, TakesPathsWithShellCharactersAsPlainText) {
    // If the shell evaluated the folder's name, a file called pwned would appear. The process id
    // keeps runs that overlap apart.
    auto folder = fs::temp_directory_path() /
                  ("glimmerfen update $(touch pwned) 'x' " + std::to_string(::getpid()));
    fs::create_directories(folder);
    write_file(folder / "game; rm -rf x", "old");
    write_file(folder / "game; rm -rf x.new", "new");
    // The version file does not exist yet; the script has to create it under a name with
    // backticks.
    auto paths = update_paths_for(folder / "game; rm -rf x", folder / "version `id`.txt");
    // The version text must arrive letter for letter, with only a line end added, and not as the
    // output of a command.
    pid_t child = start_update_script(folder / "update.sh", paths, "2.0 $(id)");
    ASSERT_TRUE(wait_until_gone(folder / "update.sh", std::chrono::seconds(10)));
    EXPECT_EQ(read_file(folder / "game; rm -rf x"), "new");
    EXPECT_EQ(read_file(folder / "game; rm -rf x.backup"), "old");
    EXPECT_EQ(read_file(folder / "version `id`.txt"), "2.0 $(id)\n");
    // The relative path looks in the test's own working folder, the next line in the folder of the
    // script, as a command could have run in either.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    int status = 0;
    // The script runs as a child of this process, so it has to be reaped here; this also makes
    // sure that it has ended before its folder goes.
    waitpid(child, &status, 0);
    fs::remove_all(folder);
}
#endif

}  // namespace
}  // namespace glimmerfen::test
