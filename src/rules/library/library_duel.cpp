/*
 * Runs one library duel from the challenge to the reward. The opponent's strength comes from the
 * combat level, and the power set against it is the damage of a single cast of the best spell.
 * After a win the experience is added first, then a learned spell is boosted, and only then is the
 * victory speech built, so that it reads the new level and experience. A loss changes neither of
 * these rewards and returns the same nullopt as a duel that never began.
 */
#include "rules/library/library_duel.h"

#include <iterator>

#include "rules/combat/combat.h"
#include "rules/combat/spell_attack.h"
#include "rules/library/library_record.h"
#include "rules/seams/random_source.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr std::int64_t STRENGTH_PER_LEVEL = 20;
// The victory texts spell out the 10 themselves, so a change here must be made there too.
constexpr std::int64_t DUEL_XP = 10;
constexpr std::int64_t XP_PER_LEVEL = 100;

// The damage of the duel's one attack; 0 for a miss or when no spell is learned.
std::int64_t attack_power(const LibraryOpponent& opponent) {
    // No spell gives power 0, which loses against any strength of 0 or more.
    const Json* best = get_best_spell_for_combat("neutral");
    if (!best) {
        trace_library("Duel without a spell to cast");
        return 0;
    }
    // A copy: the attack speaks and draws, and the record may change before it returns.
    Json spell = *best;
    auto roll = announce_spell_combat(spell, opponent.name, "neutral", "library");
    return roll && roll->hit ? roll->damage : 0;
}

// Adds the boost to the first learned spell of the drawn spell's name; returns that name.
std::string boost_drawn_spell(std::int64_t boost) {
    auto learned = game_state.find("learned_spells");
    // An empty list must leave here, since the draw below needs at least one entry to index.
    if (learned == game_state.end() || !learned->is_array() || learned->empty()) {
        return "";
    }
    std::string name = read_text((*learned)[random_index(learned->size())], "name", "");
    // The draw picks an entry but the boost goes by name. With two spells of one name, drawing the
    // second still raises the first, and the break keeps the boost to that one.
    for (Json& spell : game_state["learned_spells"]) {
        if (spell.is_object() && read_text(spell, "name", "") == name) {
            spell["damage"] = saturating_add(read_int(spell, "damage", 0), boost);
            break;
        }
    }
    return name;
}

std::string victory_speech(const std::string& spell, std::int64_t boost, bool leveled_up) {
    std::int64_t level = get_int("combat_level", 1);
    std::string text = "You have defeated me! Your " + spell + " spell grows stronger by " +
                       std::to_string(boost) + " damage. Gained 10 combat XP";
    if (leveled_up) {
        return text + " and leveled up! Combat level: " + std::to_string(level) + ".";
    }
    // At level 2 with 30 experience this ends in "(30/200 XP)".
    return text + ". Combat level: " + std::to_string(level) + " (" +
           std::to_string(get_int("combat_xp", 0)) + "/" +
           std::to_string(saturating_mul(level, XP_PER_LEVEL)) + " XP).";
}

}  // namespace

std::optional<std::string> library_combat_encounter() {
    // The gate reads `player_class`, not `combat_type`; a missing class counts as a weapon user.
    if (!is_in_library() || get_text("player_class", "weapon_user") == "weapon_user") {
        return std::nullopt;
    }
    std::int64_t level = get_int("combat_level", 1);
    std::int64_t strength = saturating_mul(level, STRENGTH_PER_LEVEL);
    const LibraryOpponent& opponent = LIBRARY_NPCS[random_index(std::size(LIBRARY_NPCS))];
    std::string voice(opponent.voice);
    speak_as_character("I am " + std::string(opponent.name) + ", level " + std::to_string(level) +
                           " spellcaster. Face me in magical combat!",
                       voice);
    std::int64_t power = attack_power(opponent);
    trace_library("Duel with " + std::string(opponent.name) + ": power " + std::to_string(power) +
                  " against strength " + std::to_string(strength));
    // A tie is a loss: at level 3 the strength is 60, so 60 damage loses and 61 wins.
    if (power <= strength) {
        speak_as_character("You have been defeated. Train more and return when you are stronger.",
                           voice);
        return std::nullopt;
    }
    bool leveled_up = combat::gain_combat_xp(DUEL_XP);
    std::string spell = boost_drawn_spell(opponent.spell_boost);
    speak_as_character(victory_speech(spell, opponent.spell_boost, leveled_up), voice);
    // duel_if_due in the events pass looks for the word "Victory" in this text, capital included.
    return "Victory! " + spell + " +" + std::to_string(opponent.spell_boost) + " damage, +10 XP";
}

}  // namespace glimmerfen
