#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// A typed amount: optional blanks around an optional sign and decimal digits that fit in 64
// bits. Anything else ("12.5", "1e3", twenty digits) is no whole number.
std::optional<std::int64_t> read_whole_amount(std::string_view text);

// A found player's cells as the search list shows them: the level as text (1 when absent) and
// the bubbles in short form, "0" for none or a negative figure (0 when absent).
std::string player_level_text(const Json& player);
std::string player_bubbles_text(const Json& player);

// A pending gift's amount in short form, and its time in milliseconds as local
// "YYYY-MM-DD HH:MM", or "Unknown" when absent or 0.
std::string gift_amount_text(const Json& gift);
std::string gift_time_text(const Json& gift);

}  // namespace glimmerfen
