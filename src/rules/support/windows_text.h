#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace glimmerfen {

// Every conversion between narrow text and the UTF-16 of Windows' W functions, for all of the
// game's Windows code.

// The game's own text (UTF-8), as speech, screen readers and files written for people take it.
std::wstring utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::wstring_view text);
// A string handed over by a COM interface, which may be null for an empty one.
inline std::string utf8_from_utf16(const wchar_t* text) {
    return text ? utf8_from_utf16(std::wstring_view(text)) : std::string();
}

// Narrow text as the process's code page reads it: what std::filesystem::path::string() gives,
// and what a path handed back to it must be.
std::wstring wide_text(std::string_view text);
std::string narrow_text(std::wstring_view text);

// The system's own words for an error code, on one line.
std::string system_error_text(DWORD code);

}  // namespace glimmerfen
