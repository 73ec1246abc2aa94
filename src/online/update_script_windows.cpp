#include <windows.h>

#include <fstream>
#include <stdexcept>

#include "online/update_script.h"
#include "rules/support/windows_text.h"

namespace glimmerfen {

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

std::wstring command_interpreter() {
    wchar_t folder[MAX_PATH] = L"";
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        throw std::runtime_error("could not find the system folder: " +
                                 system_error_text(GetLastError()));
    }
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// cmd expands %NAME% on its own command line too and has no escape for it inside quotes: the
// script is started from its own folder by its name alone, so only the name must be plain.
void require_plain_for_cmd(const std::filesystem::path& script_name) {
    for (unsigned char c : script_name.string()) {
        if (c == '%' || c == '"' || c < 0x20) {
            throw std::invalid_argument("the update script's name cannot be given to cmd: " +
                                        script_name.string());
        }
    }
}

// Started apart from any job the game runs in, so that the end of the game does not end it;
// where that is not allowed, as a plain child.
bool create(const std::wstring& program, std::wstring command_line,
            const std::filesystem::path& working_dir, PROCESS_INFORMATION& started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    std::wstring folder = working_dir.wstring();
    for (DWORD extra : {DWORD{CREATE_BREAKAWAY_FROM_JOB}, DWORD{0}}) {
        std::wstring line = command_line;
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags | extra,
                           nullptr, folder.c_str(), &startup, &started)) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* update_script_name() {
    return "update.bat";
}

pid_t start_update_script(const std::filesystem::path& script, const UpdatePaths& paths,
                          const std::string& version_text) {
    const std::filesystem::path script_path = std::filesystem::absolute(script);
    require_plain_for_cmd(script_path.filename());
    const std::string text = windows_update_script(paths, script_path);
    write_file(paths.version_file.string() + ".new", version_text + "\n");
    write_file(script_path, utf8_from_utf16(wide_text(text)));
    // /s takes the outer quotes off and leaves the quoted name as the one command, in which
    // & | < > ^ are plain characters; ".\\" keeps cmd from searching the PATH for it.
    std::wstring command_line =
        L"cmd.exe /d /s /c \"\".\\" + script_path.filename().wstring() + L"\"\"";
    PROCESS_INFORMATION started{};
    if (!create(command_interpreter(), command_line, script_path.parent_path(), started)) {
        auto reason = system_error_text(GetLastError());
        std::error_code ignored;
        std::filesystem::remove(script_path, ignored);
        throw std::runtime_error("could not start the update script: " + reason);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<pid_t>(started.dwProcessId);
}

}  // namespace glimmerfen
