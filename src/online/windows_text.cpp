/*
 * Converts between the process's ANSI code page and UTF-16, and turns Windows error codes into
 * text. Each conversion calls the API twice, first to measure the result and then to fill a string
 * of that size.
 */
#include "online/windows_text.h"

namespace glimmerfen {

std::wstring wide_text(const std::string& text) {
    // The API treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow_text(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    // With an explicit length the count includes no terminator: three ASCII letters give 3.
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}

// The system allocates the message, so it is copied before LocalFree. A code without a message,
// say 99999, gives "error 99999". Trailing line ends and full stops are dropped so the text fits
// inside a longer sentence.
std::string system_error_text(DWORD code) {
    wchar_t* message = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length ? std::wstring(message, length) : L"error " + std::to_wstring(code);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
        text.pop_back();
    }
    return narrow_text(text);
}

}  // namespace glimmerfen
