#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace glimmerfen {

using Json = nlohmann::ordered_json;

// Readers of one field of a record with the fallback the caller states. A field that is absent,
// null or of another kind reads as the fallback; a fraction read as a whole number is truncated.
std::int64_t read_int(const Json& record, std::string_view key, std::int64_t fallback);
double read_number(const Json& record, std::string_view key, double fallback);
bool read_bool(const Json& record, std::string_view key, bool fallback);
std::string read_text(const Json& record, std::string_view key, const std::string& fallback);

// The value of a JSON number as a whole number (saturating) or a double; other kinds give fallback.
std::int64_t json_to_int(const Json& value, std::int64_t fallback);
double json_to_number(const Json& value, double fallback);

// A nested map of the record, or nullptr when the key is absent or not a map.
const Json* find_map(const Json& record, std::string_view key);
Json* find_map(Json& record, std::string_view key);

}  // namespace glimmerfen
