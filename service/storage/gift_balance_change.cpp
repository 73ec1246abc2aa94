/*
 * Works out a gift's effect on a save's text without touching a database. Both functions parse the
 * stored text, or start from a minimal record when there is none, then read the balance, check the
 * change and write the new text. Every refusal returns early with `record` still empty.
 */
#include "storage/gift_balance_change.h"

#include "storage/save_balances.h"
#include "storage/stored_record.h"

namespace glimmerfen::service {

gift_debit debit_for_gift(const std::optional<std::string>& stored, const std::string& gift_type,
                          std::int64_t amount) {
    gift_debit result;
    // Only a stored text that fails to parse counts as damaged; a missing save does not.
    auto record = stored ? parse_stored_record(*stored) : save_balances::minimal_record("");
    if (!record) {
        result.outcome = gift_sent::save_damaged;
        return result;
    }
    result.balance = save_balances::read(*record, gift_type);
    // Spending the whole balance is allowed: 5 from 5 leaves 0.
    if (result.balance < amount) {
        result.outcome = gift_sent::not_enough;
        return result;
    }
    save_balances::write(*record, gift_type, result.balance - amount);
    result.record = stored_record_text(*record);
    return result;
}

gift_credit credit_for_gift(const std::optional<std::string>& stored, const std::string& username,
                            const std::string& gift_type, std::int64_t amount) {
    gift_credit result;
    auto record = stored ? parse_stored_record(*stored) : save_balances::minimal_record(username);
    if (!record) {
        result.outcome = gift_accepted::save_damaged;
        return result;
    }
    // An empty result means the sum does not fit, and the save stays unchanged.
    auto credited = save_balances::checked_add(save_balances::read(*record, gift_type), amount);
    if (!credited) {
        result.outcome = gift_accepted::overflow;
        return result;
    }
    save_balances::write(*record, gift_type, *credited);
    result.record = stored_record_text(*record);
    return result;
}

}  // namespace glimmerfen::service
