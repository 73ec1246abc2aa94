#pragma once

#include <windows.h>

#include <string>

namespace glimmerfen {

// Narrow text as the process's code page reads it (what std::filesystem::path::string() gives)
// to the UTF-16 that the W functions take, and back.
std::wstring wide_text(const std::string& text);
std::string narrow_text(const std::wstring& text);

// The system's own words for an error code, on one line.
std::string system_error_text(DWORD code);

}  // namespace glimmerfen
