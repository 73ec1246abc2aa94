/*
 * Moves the player in and out of the palace by setting the in_palace flag, which the quest and
 * attack checks test before doing anything.
 */
#include "rules/palace/palace_visit.h"

#include "rules/palace/palace.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

void enter_palace() {
    collect_palace_resources();
    // Must come before the flag is set, because the next line writes into this record.
    initialize_palace();
    game_state["palace"]["in_palace"] = true;
    if (Json* dungeon = find_map(game_state, "dungeon")) {
        (*dungeon)["in_dungeon"] = false;
    }
    speak_as_character("Entering the palace! Welcome to your royal domain!", "narrator");
    play_music("palace");
    auto_save();
}

void leave_palace() {
    // Leaving without a palace record creates none.
    if (Json* palace = find_map(game_state, "palace")) {
        (*palace)["in_palace"] = false;
    }
    speak_as_character("Leaving the palace. Until next time!", "narrator");
    stop_music();
    auto_save();
}

}  // namespace glimmerfen
