/*
 * Builds the name in one pass; a flag set at the start and after each separator makes the next
 * character upper case.
 */
#include "rules/text/display_name.h"

#include <cctype>

namespace glimmerfen {

std::string display_name(std::string_view key) {
    std::string shown;
    bool word_start = true;
    for (char c : key) {
        // toupper and tolower are undefined for negative char values.
        auto byte = static_cast<unsigned char>(c);
        if (c == '_' || c == ' ') {
            shown += ' ';
            word_start = true;
            continue;
        }
        shown += static_cast<char>(word_start ? std::toupper(byte) : std::tolower(byte));
        word_start = false;
    }
    return shown;
}

}  // namespace glimmerfen
