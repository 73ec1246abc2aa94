#include <windows.h>

#include <stdexcept>

#include "online/child_process.h"
#include "online/windows_command_line.h"
#include "rules/support/windows_text.h"

namespace glimmerfen {

namespace {

// The service creates it (service/platform/lifecycle_watch_windows.cpp spells the same name) and
// ends calmly when it is set, as on SIGTERM elsewhere.
std::wstring stop_event_name(DWORD pid) {
    return L"Local\\glimmerfen-service-stop-" + std::to_wstring(pid);
}

// Every process put in it ends when the last handle to the job closes: the game holds the only
// one, and the system closes it when the game ends in any way.
HANDLE job_that_ends_with_the_game() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

struct ChildProcess::native {
    PROCESS_INFORMATION process{};
    HANDLE job = nullptr;

    ~native() {
        if (process.hProcess) {
            CloseHandle(process.hProcess);
        }
        if (job) {
            CloseHandle(job);
        }
    }
};

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments) {
    std::wstring program = wide_text(arguments.front());
    std::wstring command_line = wide_text(windows_command_line(arguments));
    auto child = std::make_unique<native>();
    child->job = job_that_ends_with_the_game();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Suspended until it is in the job, so that nothing it starts escapes the job either. No
    // window of its own: the game is the player's window.
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &startup, &child->process)) {
        throw std::runtime_error("Could not start the game service " + arguments.front() + ": " +
                                 system_error_text(GetLastError()));
    }
    if (child->job) {
        AssignProcessToJobObject(child->job, child->process.hProcess);
    }
    ResumeThread(child->process.hThread);
    CloseHandle(child->process.hThread);
    child->process.hThread = nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(child)));
}

ChildProcess::ChildProcess(std::unique_ptr<native> process) : process_(std::move(process)) {}

ChildProcess::~ChildProcess() {
    stop(std::chrono::seconds(5));
}

int ChildProcess::wait_for_exit() {
    HANDLE process = process_->process.hProcess;
    if (!process) {
        return -1;
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    bool known = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    process_->process.hProcess = nullptr;
    return known ? static_cast<int>(code) : -1;
}

std::optional<std::string> ChildProcess::ended() {
    HANDLE process = process_->process.hProcess;
    if (!process) {
        return "exit status unknown";
    }
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    process_->process.hProcess = nullptr;
    return "exit status " + std::to_string(code);
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    HANDLE process = process_->process.hProcess;
    if (!process) {
        return;
    }
    HANDLE stop_event = OpenEventW(EVENT_MODIFY_STATE, FALSE,
                                   stop_event_name(process_->process.dwProcessId).c_str());
    if (stop_event) {
        SetEvent(stop_event);
        CloseHandle(stop_event);
    }
    // A service that never made its event yet cannot be asked: it is ended at once.
    DWORD wait = stop_event ? static_cast<DWORD>(grace.count()) : 0;
    if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
    process_->process.hProcess = nullptr;
}

pid_t ChildProcess::pid() const {
    return process_->process.hProcess ? static_cast<pid_t>(process_->process.dwProcessId) : -1;
}

pid_t own_process_id() {
    return static_cast<pid_t>(GetCurrentProcessId());
}

// The temporary folder is in the user's profile, whose ACLs keep other users out.
std::filesystem::path make_private_temporary_folder(const std::string& prefix) {
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / (prefix + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            return candidate;
        }
    }
    throw std::runtime_error("Could not make a folder for the game service in " + base.string());
}

std::filesystem::path program_file_name(const std::string& name) {
    return name + ".exe";
}

bool is_program(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace glimmerfen
