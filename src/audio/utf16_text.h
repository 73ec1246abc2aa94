#pragma once

#include <string>
#include <string_view>

namespace glimmerfen::audio {

// The game's UTF-8 text as the UTF-16 that Windows' speech and screen reader interfaces take,
// and back.
std::wstring utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(const wchar_t* text);

}  // namespace glimmerfen::audio
