#pragma once

#include "rules/support/record_fields.h"

namespace glimmerfen {

// The cloud save record: a map of game-state keys turned into the service's field names, with
// the balances and a few fractions carried as decimal text. Neither conversion changes its
// argument; keys the record does not carry are left out.
Json convert_to_cloud_format(const Json& state);
Json convert_from_cloud_format(const Json& record);

// Removes from a game state every key the cloud record carries (the balance, each field, the
// palace and the dungeon), so that a record laid over what is left replaces the saved game whole
// rather than only the keys that record happens to hold.
void erase_cloud_keys(Json& state);

// The decimal text of a number: "1234" for a whole number, the shortest text that reads back as
// the same value for a fraction ("2.0", "1.25"). Other values are returned unchanged.
Json to_decimal_text(const Json& value);

// Text read back as a whole number ("abc" gives 0) or as a real number ("abc" gives 0.0).
std::int64_t parse_whole_number(const std::string& text);
double parse_real_number(const std::string& text);

}  // namespace glimmerfen
