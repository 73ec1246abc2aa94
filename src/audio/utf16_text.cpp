/*
 * Converts text by calling Windows twice, first to measure and then to fill a buffer of that size.
 */
#include "audio/utf16_text.h"

#include <windows.h>

#include <algorithm>

namespace glimmerfen::audio {

std::wstring utf16_from_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string utf8_from_utf16(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Length -1 counts the terminating null: "abc" measures 4 and is cut to 3. The minimum of 1
    // keeps that cut valid when measuring fails.
    std::string out(static_cast<std::size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace glimmerfen::audio
