#pragma once

#include <string>
#include <string_view>

namespace glimmerfen::service {

// Addresses are compared case-insensitively after trimming, so they are stored trimmed and
// lower-case.
std::string normalise_email(std::string_view text);
// A plain check of shape: one at sign between a local part and a dotted domain, nothing that
// could break a mail header (no white space or control characters).
bool is_valid_email(std::string_view normalised);

std::string trim(std::string_view text);

}  // namespace glimmerfen::service
