#pragma once

#include <string>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// What a push to the player's own table came to, for the settings dialog to show.
struct CloudSyncResult {
    bool success = false;
    std::string message;
};

// The summary of the game that goes into the table, its fields in a fixed order. Reads
// game_state (and the clock, for `lastSave`) and changes nothing.
Json prepare_cloud_data();

// Pushes the summary, as one item keyed by the player's name, into the table that config.json
// names, with the player's own credentials. One way: the table is never read back. Never throws;
// never changes game_state; nothing is sent without both credentials.
CloudSyncResult sync_to_cloud();

}  // namespace glimmerfen
