/*
 * Escapes in one pass and wraps in wildcards: a_b becomes %a\_b%, and empty text becomes %%.
 */
#include "storage/search_pattern.h"

namespace glimmerfen::service {

std::string contains_pattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace glimmerfen::service
