#pragma once

#include <optional>
#include <string>

#include "storage/storage.h"

namespace glimmerfen::service {

// What a save request carries: the player it names, the record as it is stored (compact JSON,
// the text that parsing and printing it gives) and the record's balances.
struct save_body {
    std::string user_id;
    std::string game_state;
    record_balances balances;
};

// The body of a save read in one pass. A body as the game sends it is checked and its record
// kept as it stands (compact_save_body.h); any other is read by printing the record as it goes
// instead of building its document first: that document (thousands of keys and values, each
// allocated) cost more than the rest of a save together. Nothing when the body is not a plain
// well-formed save (malformed, nested too deeply, a field missing or of the wrong kind, or any
// object holding a key twice): the caller then reads it the general way, which refuses it or
// resolves it exactly as before.
std::optional<save_body> read_save_body(const std::string& body);

}  // namespace glimmerfen::service
