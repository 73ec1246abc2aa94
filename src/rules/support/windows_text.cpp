/*
 * Converts text between narrow code pages and UTF-16 through two shared helpers, which the public
 * functions call with either UTF-8 or the process's ANSI code page. The error text is fetched as
 * UTF-16, tidied and then narrowed by the same route.
 */
#include "rules/support/windows_text.h"

namespace glimmerfen {

namespace {

std::wstring to_utf16(UINT code_page, std::string_view text) {
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call only measures and the second fills. As the length is passed explicitly, the
    // text needs no terminator and the size counts none.
    int size =
        MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        size);
    return wide;
}

std::string from_utf16(UINT code_page, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring utf16_from_utf8(std::string_view text) {
    return to_utf16(CP_UTF8, text);
}

std::string utf8_from_utf16(std::wstring_view text) {
    return from_utf16(CP_UTF8, text);
}

std::wstring wide_text(std::string_view text) {
    return to_utf16(CP_ACP, text);
}

std::string narrow_text(std::wstring_view text) {
    return from_utf16(CP_ACP, text);
}

std::string system_error_text(DWORD code) {
    wchar_t* message = nullptr;
    // The system allocates the buffer and stores its address in `message`, which is why a pointer
    // to the pointer is passed.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // Copies the message before its buffer is freed. A code without a message, say 12345, reads
    // "error 12345".
    std::wstring text = length ? std::wstring(message, length) : L"error " + std::to_wstring(code);
    LocalFree(message);
    // System messages usually end in a full stop and a line break, which would split or clutter a
    // line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
        text.pop_back();
    }
    return narrow_text(text);
}

}  // namespace glimmerfen
