#include <windows.h>
// After windows.h, which the shell's headers need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "rules/support/platform_paths.h"

namespace glimmerfen {

namespace {

std::filesystem::path local_app_data() {
    PWSTR folder = nullptr;
    std::filesystem::path found;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
        found = folder;
    }
    CoTaskMemFree(folder);
    if (found.empty()) {
        if (const wchar_t* variable = _wgetenv(L"LOCALAPPDATA"); variable && *variable) {
            found = variable;
        }
    }
    return found;
}

}  // namespace

std::filesystem::path executable_path() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

// The session token and the embedded service's database live here: the user profile's ACLs
// keep other users of the machine out, as the owner-only file modes do on POSIX systems.
std::filesystem::path default_data_dir() {
    return local_app_data() / "Glimmerfen";
}

// Where the first versions of the game kept their progress.
std::filesystem::path default_legacy_save_dir() {
    return "C:\\temp";
}

}  // namespace glimmerfen
