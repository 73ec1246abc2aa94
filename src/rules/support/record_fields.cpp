/*
 * Reads typed values out of JSON records, giving the caller's fallback when the shape is wrong. A
 * shared lookup yields a pointer to the field or nullptr, and the reader then checks the kind of
 * value before converting it.
 */
#include "rules/support/record_fields.h"

#include <limits>

#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

const Json* find_field(const Json& record, std::string_view key) {
    // A record that is itself null, an array or a plain value has no named fields, so it counts as
    // an absent key.
    if (!record.is_object()) {
        return nullptr;
    }
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::int64_t json_to_int(const Json& value, std::int64_t fallback) {
    // Tested first because is_number_integer is true for unsigned values too; 9223372036854775808
    // would not fit there, and here it becomes 9223372036854775807.
    if (value.is_number_unsigned()) {
        auto raw = value.get<std::uint64_t>();
        return raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Truncates toward zero, clamps at the 64-bit limits and turns NaN into 0: -2.9 gives -2.
        return to_whole(value.get<double>());
    }
    return fallback;
}

double json_to_number(const Json& value, double fallback) {
    return value.is_number() ? value.get<double>() : fallback;
}

std::int64_t read_int(const Json& record, std::string_view key, std::int64_t fallback) {
    const Json* field = find_field(record, key);
    return field ? json_to_int(*field, fallback) : fallback;
}

double read_number(const Json& record, std::string_view key, double fallback) {
    const Json* field = find_field(record, key);
    return field ? json_to_number(*field, fallback) : fallback;
}

bool read_bool(const Json& record, std::string_view key, bool fallback) {
    const Json* field = find_field(record, key);
    return field && field->is_boolean() ? field->get<bool>() : fallback;
}

std::string read_text(const Json& record, std::string_view key, const std::string& fallback) {
    const Json* field = find_field(record, key);
    return field && field->is_string() ? field->get<std::string>() : fallback;
}

const Json* find_map(const Json& record, std::string_view key) {
    const Json* field = find_field(record, key);
    return field && field->is_object() ? field : nullptr;
}

Json* find_map(Json& record, std::string_view key) {
    // The cast is sound because the record came in as non-const. The pointer leads into the record
    // itself, so adding or removing keys there can invalidate it.
    return const_cast<Json*>(find_map(static_cast<const Json&>(record), key));
}

}  // namespace glimmerfen
