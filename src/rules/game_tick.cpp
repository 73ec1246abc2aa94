/*
 * Advances the game by one step: the events of the areas the player is in, then the payout, then
 * new quests and the status announcement. The area flags are read once and decide which steps run.
 * Many steps follow one pattern: ask a rule module whether something is due, then speak the text
 * it hands back.
 */
#include "rules/game_tick.h"

#include "rules/dungeon/dungeon.h"
#include "rules/economy/pet_feeding.h"
#include "rules/library/library_events.h"
#include "rules/open_world/status_announcement.h"
#include "rules/open_world/treasure_chest.h"
#include "rules/open_world/village_quests.h"
#include "rules/open_world/wandering_battle.h"
#include "rules/palace/palace.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/boost.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// A missing record or flag counts as being outside that area.
bool area_flag(const char* area, const char* flag) {
    const Json* record = find_map(game_state, area);
    return record && read_bool(*record, flag, false);
}

void feed_pets() {
    if (auto fed = feed_pets_automatically()) {
        speak_as_character(feeding_announcement(*fed), "narrator");
    }
}

// With announcements off the chest is still granted, only silently.
void open_treasure_chest() {
    auto chest = check_treasure_chest();
    if (chest && get_bool("announce_treasure", true)) {
        play_cash_sound();
        speak_as_character(treasure_announcement(*chest), "narrator");
    }
}

void fight_wandering_battle() {
    if (auto battle = check_combat_trigger()) {
        speak_as_character(battle->text, "narrator");
    }
}

// The bubbles are added before the pets are fed, so this tick's payout can already pay for food.
// The quest check runs in the open world and the dungeon but not in the palace or library, while
// feeding and chests are held back only by the dungeon.
void pay_out(const AreaFlags& areas) {
    std::int64_t amount = tick_payout_amount();
    add_bubbles(amount);
    add_to_int("weekly_bubbles", amount);
    if (!areas.in_palace && !areas.in_library) {
        check_quest_completion(amount);
    }
    if (!areas.in_dungeon) {
        feed_pets();
    }
    // A payout in no area means popping in the open world, the only place foes wander.
    if (!areas.in_any()) {
        fight_wandering_battle();
    }
    if (!areas.in_dungeon) {
        open_treasure_chest();
    }
}

// The three-minute wait is kept by the check itself, so it can be called on every tick; an empty
// text is passed over in silence.
void run_dungeon_events() {
    auto fight = check_dungeon_combat();
    if (fight && !fight->empty()) {
        speak_as_character(*fight, "narrator");
    }
}

// Collecting and the quest check run on every tick spent in the palace; only an attack's text is
// spoken from here.
void run_palace_events() {
    collect_palace_resources();
    check_palace_quest();
    auto attack = check_palace_combat();
    if (attack && !attack->empty()) {
        speak_as_character(*attack, "narrator");
    }
}

// A failing pass (a damaged library record, say) must not stop the rest of the tick.
void run_library_events() {
    try {
        auto events = auto_library_events();
        if (!events) {
            return;
        }
        bool announce = get_bool("announce_library_events", true);
        // Switching announcements off silences ordinary events only; important ones are still
        // spoken.
        for (const auto& text : *events) {
            if (announce || is_important_library_event(text)) {
                speak_as_character(text, "narrator");
            }
        }
    } catch (const std::exception& error) {
        debug_log(std::string("Exception in library events: ") + error.what());
    }
}

// A due announcement restarts its clock even when it is not spoken.
void announce_status(bool is_popping) {
    auto text = check_status_announcement();
    // While popping, a due text is spoken whatever the setting says; the setting decides only for
    // an idle player.
    if (text && (get_bool("announce_startup_status", true) || is_popping)) {
        speak_as_character(*text, "narrator");
    }
}

}  // namespace

AreaFlags read_area_flags() {
    return {area_flag("dungeon", "in_dungeon"), area_flag("palace", "in_palace"),
            area_flag("library", "in_library")};
}

// A product of 1.9 pays 1, and one of 0.4 would truncate to 0 but is raised to 1.
std::int64_t tick_payout_amount() {
    double amount = get_number("bubbles_per_second", 1.0) * boost_factor();
    return std::max<std::int64_t>(1, to_whole(amount));
}

void run_game_tick(bool is_popping) {
    // One snapshot serves the whole tick, so an event that changes a flag does not alter which
    // later steps run until the next tick.
    const AreaFlags areas = read_area_flags();
    // The dungeon's, the palace's and the library's own events run here, in that order, before
    // the payout.
    if (areas.in_dungeon) {
        run_dungeon_events();
    }
    if (areas.in_palace) {
        run_palace_events();
    }
    if (areas.in_library) {
        run_library_events();
    }
    // In the open world bubbles are paid only while popping; inside an area they come without it.
    if (is_popping || areas.in_any()) {
        pay_out(areas);
    }
    // Not tied to popping, and also reached from the dungeon and the library.
    if (!areas.in_palace) {
        generate_quest();
    }
    if (!areas.in_dungeon) {
        announce_status(is_popping);
    }
}

// Both tests are needed: a stored multiplier of 2 whose boost is no longer running still gives
// "normal".
std::string popping_music_track() {
    return get_number("boost_multiplier", 1.0) > 1.0 && boost_running() ? "boost" : "normal";
}

}  // namespace glimmerfen
