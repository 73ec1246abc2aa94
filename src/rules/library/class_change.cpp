/*
 * Switches the player between weapons and spells, and between the spellcaster classes, keeping the
 * fields of the record that depend on the choice in step. change_combat_type_and_class settles the
 * combat type first and the class second, and stops after the first step when the rubies fall
 * short. Price and payment both follow from the `class_changes` count, which only a combat-type
 * change raises. Each change made is spoken and also collected in the result.
 */
#include "rules/library/class_change.h"

#include <algorithm>
#include <limits>

#include "rules/library/classes.h"
#include "rules/library/library_record.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr std::int64_t FIRST_PAID_CHANGE_PRICE = 50;
// 50 x 2^62 is already past the largest whole number; a shift of 63 or more is undefined.
constexpr std::int64_t LARGEST_SHIFT = 62;

std::int64_t class_changes_made() {
    return std::max<std::int64_t>(get_int("class_changes", 0), 0);
}

void say(ClassChangeResult& result, std::string text) {
    // Speaks before the move, which leaves `text` without a dependable value.
    speak_as_character(text, "narrator");
    result.spoken.push_back(std::move(text));
}

std::string change_text(std::string_view combat_type, bool paid, std::int64_t price) {
    bool to_weapons = combat_type == COMBAT_TYPE_WEAPON_USER;
    std::string who = to_weapons ? "weapon user" : "spellcaster";
    if (!paid) {
        return "Class changed to " + who + ". Combat level reset.";
    }
    return "Class changed to " + who + " for " + std::to_string(price) + " rubies. " +
           (to_weapons ? "All spells and combat level have been reset." : "Combat level reset.");
}

// The library is closed to weapon users, so one who is inside would have no way out.
void leave_library_as_weapon_user() {
    if (!is_in_library()) {
        return;
    }
    // is_in_library has already shown that `library` is a map, so the nested write is sound.
    game_state["library"]["in_library"] = false;
    stop_music();
}

// False when the change is refused for want of rubies; then the record is untouched.
bool change_combat_type(std::string_view combat_type, ClassChangeResult& result) {
    // Price, count and balance are read before any write, so the refusal below can return with the
    // record as it was.
    std::int64_t price = get_class_change_cost();
    std::int64_t changes = class_changes_made();
    std::int64_t rubies = get_int("rubies", 0);
    // The first change is free although get_class_change_cost gives 50 for a count of 0. With a
    // count of 1 the price is 100, and a player with 99 rubies is refused.
    bool paid = changes > 0;
    if (paid && rubies < price) {
        result.success = false;
        result.price = price;
        result.rubies = rubies;
        result.refusal_title = "Insufficient Rubies";
        result.refusal_message = "Class change costs " + std::to_string(price) +
                                 " rubies. You have " + std::to_string(rubies) + " rubies.";
        return false;
    }
    if (paid) {
        game_state["rubies"] = rubies - price;
    }
    say(result, change_text(combat_type, paid, price));
    game_state["combat_type"] = std::string(combat_type);
    if (combat_type == COMBAT_TYPE_WEAPON_USER) {
        // Resetting the class here means that a later return to spellcasting finds a different
        // class and goes through change_class again.
        game_state["player_class"] = std::string(DEFAULT_CLASS);
        game_state["weapons_disabled"] = false;
        game_state["learned_spells"] = Json::array();
        leave_library_as_weapon_user();
    } else {
        game_state["weapons_disabled"] = true;
    }
    game_state["combat_level"] = 1;
    game_state["class_changes"] = saturating_add(changes, 1);
    return true;
}

void change_class(std::string_view class_id, ClassChangeResult& result) {
    // An unknown class or the one already held changes nothing and speaks nothing, while the
    // result stays a success. Moving from one spellcaster class to another costs no rubies and
    // keeps the combat level.
    if (!is_spellcaster_class(class_id) || get_text("player_class", "") == class_id) {
        return;
    }
    game_state["player_class"] = std::string(class_id);
    game_state["learned_spells"] = Json::array();
    say(result, "Spellcaster class changed to " + std::string(class_id) + ". All spells reset.");
}

}  // namespace

bool is_spellcaster() {
    return get_text("combat_type", std::string(COMBAT_TYPE_WEAPON_USER)) == COMBAT_TYPE_SPELLCASTER;
}

std::int64_t get_class_change_cost() {
    std::int64_t changes = class_changes_made();
    if (changes > LARGEST_SHIFT) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // A count of 3 gives 50 x 8 = 400. From a count of 58 the product no longer fits and
    // saturates.
    return saturating_mul(FIRST_PAID_CHANGE_PRICE, std::int64_t{1} << changes);
}

ClassChangeResult change_combat_type_and_class(std::string_view combat_type,
                                               std::string_view class_id) {
    ClassChangeResult result;
    // Any text other than "spellcaster" counts as the weapon user.
    std::string_view chosen =
        combat_type == COMBAT_TYPE_SPELLCASTER ? COMBAT_TYPE_SPELLCASTER : COMBAT_TYPE_WEAPON_USER;
    if (chosen != get_text("combat_type", std::string(COMBAT_TYPE_WEAPON_USER)) &&
        !change_combat_type(chosen, result)) {
        return result;
    }
    if (chosen == COMBAT_TYPE_SPELLCASTER) {
        change_class(class_id, result);
    }
    return result;
}

}  // namespace glimmerfen
