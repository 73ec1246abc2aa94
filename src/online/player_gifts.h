#pragma once

#include <optional>
#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// A message box a dialog shows for the outcome of a call: refusals warn, confirmations inform,
// failures are errors.
struct GiftMessage {
    enum class Icon { information, warning, error };
    std::string text;
    std::string title;
    Icon icon = Icon::information;
};

struct PlayerSearchResult {
    // The reply's players when the service answered the search; nothing otherwise.
    std::optional<Json> players;
    std::optional<GiftMessage> message;
};

struct PendingGiftsResult {
    // The reply's gifts when the service listed them; nothing otherwise.
    std::optional<Json> gifts;
    std::optional<GiftMessage> message;
};

struct GiftCallResult {
    // True when the service did it (status 200); the dialog's next step depends on it.
    bool done = false;
    GiftMessage message;
};

// The calls of player search and gifts to the game service, for the logged-in player.
//
// A gift moves balances in the stored saves, while the game stores its whole record at every
// auto_save. So before sending or accepting, the game is saved (nothing is sent when that
// fails), and as soon as the service has answered anything but a refusal, the game is loaded
// again from the service, before the player sees any box: a timed save in between would
// otherwise write the old balances back over the gift.
PlayerSearchResult search_players(const std::string& typed_query);
GiftCallResult send_gift(const std::string& recipient_email, const std::string& gift_type,
                         const std::string& typed_amount);
PendingGiftsResult load_pending_gifts();
GiftCallResult accept_gift(const Json& timestamp);

}  // namespace glimmerfen
