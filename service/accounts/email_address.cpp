/*
 * Brings a typed address into one comparable form and judges its shape. normalise_email trims and
 * lower-cases, while is_valid_email only looks, so text that still has blanks around it is
 * refused.
 */
#include "accounts/email_address.h"

#include <algorithm>

namespace glimmerfen::service {

namespace {

constexpr std::size_t MAX_EMAIL_LENGTH = 254;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_forbidden(char c) {
    // Read as unsigned, bytes from 0x80 up pass; as a signed char they would be negative and fall
    // under the 0x20 test.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' ||
           c == '"' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\\';
}

}  // namespace

std::string trim(std::string_view text) {
    auto begin = std::find_if_not(text.begin(), text.end(), is_blank);
    // For all-blank text begin stops at the end and this one at the start, so the result is empty.
    auto end = std::find_if_not(text.rbegin(), text.rend(), is_blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string normalise_email(std::string_view text) {
    std::string result = trim(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

bool is_valid_email(std::string_view address) {
    if (address.empty() || address.size() > MAX_EMAIL_LENGTH ||
        std::any_of(address.begin(), address.end(), is_forbidden)) {
        return false;
    }
    auto at = address.find('@');
    if (at == std::string_view::npos || at == 0 ||
        address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    auto domain = address.substr(at + 1);
    auto dot = domain.find('.');
    // "b.c" passes as a domain; "b", ".b", "b." and "b..c" do not.
    return dot != std::string_view::npos && dot != 0 && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}

}  // namespace glimmerfen::service
