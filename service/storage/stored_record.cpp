/*
 * Turns stored text into a JSON object and back, without throwing on malformed text.
 */
#include "storage/stored_record.h"

namespace glimmerfen::service {

std::optional<save_balances::json> parse_stored_record(const std::string& text) {
    // With exceptions off, a syntax error comes back as a discarded value.
    auto record = save_balances::json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        return std::nullopt;
    }
    return record;
}

std::string stored_record_text(const save_balances::json& record) {
    return record.dump(-1, ' ', false, save_balances::json::error_handler_t::replace);
}

}  // namespace glimmerfen::service
