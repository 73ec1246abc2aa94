#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace glimmerfen::service {

// The balances of a stored save (the game's cloud record), read and written in the record's own
// forms: `bubbleCount` and `rubies` as decimal text, `diamonds` as a number.
class save_balances {
  public:
    using json = nlohmann::ordered_json;

    // A record for a player who has never saved: what the game writes for an empty game.
    static json minimal_record(const std::string& username);

    // The field of the record that holds a gift type's balance; nullptr for an unknown type.
    static const char* field_of(const std::string& gift_type);

    // The balance as the game would read it back: a whole number from text or a number, 0 when
    // absent or unreadable.
    static std::int64_t read(const json& record, const std::string& gift_type);
    static void write(json& record, const std::string& gift_type, std::int64_t balance);

    // balance + amount, or nothing when it would not fit in 64 bits.
    static std::optional<std::int64_t> checked_add(std::int64_t balance, std::int64_t amount);
};

}  // namespace glimmerfen::service
