// A game that dies, however it dies, takes its service with it: the service runs in a job that
// Windows ends when the game's last handle to it closes. The service is started here without
// the parent watch it has of its own, so only the job can end it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "online/child_process.h"
#include "online/embedded_service.h"
#include "process_state.h"

namespace glimmerfen {
namespace {

namespace fs = std::filesystem;
constexpr const char* PID_FILE_VARIABLE = "GLIMMERFEN_JOB_TEST_PID_FILE";

using test::process_is_gone;

template <typename Condition>
bool wait_for(Condition condition, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The stand-in game: run by the test below as a program of its own.
TEST(ChildProcessJob, DISABLED_StandInGameStartsItsServiceAndWaits) {
    const char* pid_file = std::getenv(PID_FILE_VARIABLE);
    ASSERT_NE(pid_file, nullptr);
    fs::path data = fs::path(pid_file).parent_path() / "service";
    auto service = ChildProcess::start({find_service_program().string(), "--listen", "127.0.0.1",
                                        "--port", "0", "--data-dir", data.string()});
    {
        std::ofstream out(std::string(pid_file) + ".part");
        out << service->pid();
    }
    fs::rename(std::string(pid_file) + ".part", pid_file);
    Sleep(INFINITE);
}

TEST(ChildProcessJob, AServiceEndsWithAGameThatIsKilled) {
    const fs::path folder = make_private_temporary_folder("glimmerfen-job-test");
    const fs::path pid_file = folder / "service.pid";
    SetEnvironmentVariableA(PID_FILE_VARIABLE, pid_file.string().c_str());

    wchar_t self[MAX_PATH] = L"";
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command_line =
        L"\"" + std::wstring(self) +
        L"\" --gtest_also_run_disabled_tests "
        L"--gtest_filter=ChildProcessJob.DISABLED_StandInGameStartsItsServiceAndWaits";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION game{};
    ASSERT_TRUE(CreateProcessW(self, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &game));
    CloseHandle(game.hThread);

    ASSERT_TRUE(wait_for([&] { return fs::exists(pid_file); }, std::chrono::seconds(60)));
    pid_t service = 0;
    std::ifstream(pid_file) >> service;
    ASSERT_GT(service, 0);
    EXPECT_FALSE(process_is_gone(service)) << "the service runs while the game does";

    TerminateProcess(game.hProcess, 1);
    WaitForSingleObject(game.hProcess, INFINITE);
    CloseHandle(game.hProcess);
    if (!wait_for([&] { return process_is_gone(service); }, std::chrono::seconds(20))) {
        ADD_FAILURE() << "the service outlived the game";
        // Left running it would hold the test's output open and hang the run.
        if (HANDLE orphan = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(service))) {
            TerminateProcess(orphan, 1);
            CloseHandle(orphan);
        }
    }

    std::error_code busy;
    for (int tries = 0; fs::remove_all(folder, busy), busy && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace
}  // namespace glimmerfen
