#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/storage.h"

namespace glimmerfen::service {

// What a gift does to a stored save, decided the same way on every database; the database only
// reads the save (locked where others could write it meanwhile) and writes `record` back when the
// outcome says so.

struct gift_debit {
    gift_sent outcome = gift_sent::sent;
    // The sender's balance of the kind before the debit, for the refusal's text.
    std::int64_t balance = 0;
    // The debited save's text, when the outcome is `sent`.
    std::string record;
};

// Takes `amount` from the sender's save; a sender who never saved has an empty game's balance.
gift_debit debit_for_gift(const std::optional<std::string>& stored, const std::string& gift_type,
                          std::int64_t amount);

struct gift_credit {
    gift_accepted outcome = gift_accepted::accepted;
    // The credited save's text, when the outcome is `accepted`.
    std::string record;
};

// Adds `amount` to the recipient's save; a recipient who never saved gets an empty game's record
// under `username`.
gift_credit credit_for_gift(const std::optional<std::string>& stored, const std::string& username,
                            const std::string& gift_type, std::int64_t amount);

}  // namespace glimmerfen::service
