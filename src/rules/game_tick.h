#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen {

struct AreaFlags {
    bool in_dungeon = false;
    bool in_palace = false;
    bool in_library = false;

    bool in_any() const { return in_dungeon || in_palace || in_library; }
};

AreaFlags read_area_flags();

// Bubbles one tick pays: the stored rate times a running boost, truncated, and at least 1.
std::int64_t tick_payout_amount();

// One second of the game: area events, the payout and the open world's events. The caller
// refreshes the status line afterwards.
void run_game_tick(bool is_popping);

// The track that starting to pop plays: "boost" during a running boost above 1x, else "normal".
std::string popping_music_track();

}  // namespace glimmerfen
