/*
 * Moves the player into or out of the dungeon by setting the in_dungeon flag that the game tick
 * reads. Each move changes the stored flags first, then speaks, changes the music and saves last,
 * so the save comes after the new place is set.
 */
#include "rules/dungeon/dungeon_visit.h"

#include "rules/palace/palace.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

void set_in_dungeon(bool inside) {
    // A missing record starts as an empty object holding only this flag.
    if (!find_map(game_state, "dungeon")) {
        game_state["dungeon"] = Json::object();
    }
    game_state["dungeon"]["in_dungeon"] = inside;
}

}  // namespace

void enter_dungeon() {
    collect_palace_resources();
    set_in_dungeon(true);
    if (Json* palace = find_map(game_state, "palace")) {
        (*palace)["in_palace"] = false;
    }
    speak_as_character("Entering the dungeon! Your adventure begins!", "narrator");
    play_music("dungeon");
    auto_save();
}

// The music stops even while popping, whose track the dungeon's had replaced.
void leave_dungeon() {
    set_in_dungeon(false);
    speak_as_character("You left the dungeon and returned to safety.", "narrator");
    stop_music();
    auto_save();
}

}  // namespace glimmerfen
