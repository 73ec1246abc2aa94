#include "audio/uia_notification_speech.h"

#include <windows.h>
// After windows.h.
#include <oleauto.h>
#include <unknwn.h>

#include "rules/support/windows_text.h"

namespace glimmerfen::audio {

namespace {

// UI Automation's values, from its headers (NotificationKind_Other, NotificationProcessing_All:
// every notification is spoken, in turn).
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingAll = 2;
constexpr const wchar_t* kActivity = L"Glimmerfen";

using RaiseNotification = HRESULT(WINAPI*)(IUnknown* provider, int kind, int processing,
                                           BSTR display, BSTR activity);
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND window, IUnknown** provider);

struct UiaFunctions {
    RaiseNotification raise = nullptr;
    HostProviderFromHwnd host_provider = nullptr;
};

// A function of a library found at run time, as its own type (through void*: GetProcAddress
// gives every function one type).
template <class Function>
Function function_in(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// uiautomationcore.dll stays loaded for the program's life once found.
UiaFunctions find_uia_functions() {
    UiaFunctions found;
    if (HMODULE core = LoadLibraryW(L"uiautomationcore.dll")) {
        found.raise = function_in<RaiseNotification>(core, "UiaRaiseNotificationEvent");
        found.host_provider = function_in<HostProviderFromHwnd>(core, "UiaHostProviderFromHwnd");
    }
    return found;
}

BOOL CALLBACK take_own_window(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The window the player is in (a dialog or the main window), else any shown window of the game.
HWND game_window() {
    if (HWND active = GetActiveWindow()) {
        return active;
    }
    HWND found = nullptr;
    EnumWindows(take_own_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool raise_on_game_window(const UiaFunctions& uia, const std::wstring& text) {
    HWND window = game_window();
    IUnknown* provider = nullptr;
    if (!window || FAILED(uia.host_provider(window, &provider)) || !provider) {
        return false;
    }
    BSTR display = SysAllocString(text.c_str());
    BSTR activity = SysAllocString(kActivity);
    const HRESULT raised =
        uia.raise(provider, kNotificationKindOther, kNotificationProcessingAll, display, activity);
    SysFreeString(display);
    SysFreeString(activity);
    provider->Release();
    return SUCCEEDED(raised);
}

}  // namespace

std::unique_ptr<UiaNotificationSpeech> UiaNotificationSpeech::open() {
    BOOL screen_reader = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENREADER, 0, &screen_reader, 0) || !screen_reader) {
        throw UiaError("the system says no screen reader is on");
    }
    const UiaFunctions uia = find_uia_functions();
    if (!uia.raise || !uia.host_provider) {
        throw UiaError("this Windows has no UI Automation notifications");
    }
    return std::make_unique<UiaNotificationSpeech>(
        [uia](const std::wstring& text) { return raise_on_game_window(uia, text); });
}

void UiaNotificationSpeech::speak(const std::string& text, const std::string& character) {
    if (!raise_(utf16_from_utf8(text))) {
        throw UiaError("the notification could not be raised", {{text, character}});
    }
}

}  // namespace glimmerfen::audio
