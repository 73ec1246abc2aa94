#pragma once

#include <optional>
#include <string>

#include "storage/save_balances.h"

namespace glimmerfen::service {

// A stored save this service wrote itself, or nothing when damage left it unreadable (not JSON,
// or not an object).
std::optional<save_balances::json> parse_stored_record(const std::string& text);

// The record as stored: compact, with any invalid UTF-8 replaced rather than refused, so that a
// record read from the database can always be written back.
std::string stored_record_text(const save_balances::json& record);

}  // namespace glimmerfen::service
