/*
 * Chooses a learned spell, rolls its hit and damage, and has the narrator speak the outcome.
 * announce_spell_combat calls calculate_spell_hit_chance for the roll, then picks a sentence
 * template at random and fills it in. Choosing the spell is a separate step for the caller,
 * through get_best_spell_for_combat, whose result can be passed on. Class, bonuses and learned
 * spells are read from game_state, which this code does not change.
 */
#include "rules/combat/spell_attack.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>

#include "rules/seams/random_source.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double BASE_HIT_CHANCE = 0.8;
constexpr double MAX_HIT_CHANCE = 0.95;
constexpr double ADVANTAGE_MULTIPLIER = 1.5;
constexpr std::int64_t DEVASTATING_DAMAGE = 100;

// A record without `player_class` counts as a weapon user, so get_best_spell_for_combat then
// offers no spell.
bool is_weapon_user_class() {
    return get_text("player_class", "weapon_user") == "weapon_user";
}

// Reads `combat_type`, a different field from `player_class`: this one decides whether an attack
// is announced, the other whether a spell is offered.
bool is_weapon_user_combat() {
    return get_text("combat_type", "weapon_user") == "weapon_user";
}

struct Placeholder {
    std::string_view name;
    std::string value;
};

// One pass over the template, so a target name holding braces is never read as a placeholder.
std::string fill(std::string_view pattern, std::initializer_list<Placeholder> values) {
    std::string text;
    std::size_t at = 0;
    while (at < pattern.size()) {
        auto open = pattern.find('{', at);
        // With no opening brace, `close` becomes npos too, so one test covers both a missing brace
        // and an unclosed one. The text from `at` onwards is then appended unchanged after the
        // loop.
        auto close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        text.append(pattern.substr(at, open - at));
        auto name = pattern.substr(open + 1, close - open - 1);
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const Placeholder& each) { return each.name == name; });
        // An unknown name is copied with its braces. For "{spell} hits", open is 0 and close is 6,
        // the name is the 5 characters between them, and the scan goes on at 7.
        text.append(it == values.end() ? pattern.substr(open, close - open + 1) : it->value);
        at = close + 1;
    }
    text.append(pattern.substr(std::min(at, pattern.size())));
    return text;
}

// A miss supplies spell, element and target alone; a {damage} or {bonus} added to these texts
// would be spoken as written.
constexpr std::string_view MISS_TEXTS[] = {
    "Your {spell} spell misses {target}!",
    "The {element} energy of {spell} fizzles out before reaching {target}!",
    "{target} dodges your {spell} spell!",
    "Your {spell} spell goes wide, missing {target}!",
};

// In the hit texts {bonus} follows the punctuation directly, because the bonus sentence brings its
// own leading space and is empty without an advantage.
constexpr std::string_view LIBRARY_HIT_TEXTS[] = {
    "Your {spell} strikes {target} for {damage} damage!{bonus}",
    "The {element} energy of {spell} blasts {target} for {damage} damage!{bonus}",
    "{spell} hits {target} with magical force, dealing {damage} damage!{bonus}",
};

constexpr std::string_view DUNGEON_HIT_TEXTS[] = {
    "Your {spell} spell pierces through the dungeon darkness, striking {target} for {damage} "
    "damage!{bonus}",
    "Magical {element} energy erupts from your spell, dealing {damage} damage to {target}!{bonus}",
    "The ancient dungeon walls echo as your {spell} hits {target} for {damage} damage!{bonus}",
};

constexpr std::string_view OPEN_WORLD_HIT_TEXTS[] = {
    "Your {spell} spell hits {target} for {damage} damage!{bonus}",
    "Bubbles swirl around your {element} magic as {spell} deals {damage} damage to "
    "{target}!{bonus}",
    "Your {spell} spell connects, dealing {damage} damage to {target}!{bonus}",
};

std::span<const std::string_view> hit_texts(std::string_view location) {
    if (location == "library") {
        return LIBRARY_HIT_TEXTS;
    }
    if (location == "dungeon") {
        return DUNGEON_HIT_TEXTS;
    }
    return OPEN_WORLD_HIT_TEXTS;
}

std::string_view draw_text(std::span<const std::string_view> texts) {
    return texts[random_index(texts.size())];
}

}  // namespace

bool spell_is_strong_against(std::string_view spell_element, std::string_view target_element) {
    // Unused slots in the table are empty views, so without this test an empty target would match
    // them and arcane, which lists nothing, would count as strong.
    if (target_element.empty()) {
        return false;
    }
    for (const auto& entry : SPELL_ADVANTAGES) {
        if (entry.spell_element == spell_element) {
            return std::find(std::begin(entry.strong_against), std::end(entry.strong_against),
                             target_element) != std::end(entry.strong_against);
        }
    }
    return false;
}

const Json* get_best_spell_for_combat(std::string_view target_element) {
    auto spells = game_state.find("learned_spells");
    // The end() test must come before is_array(), which dereferences the iterator.
    if (is_weapon_user_class() || spells == game_state.end() || !spells->is_array()) {
        return nullptr;
    }
    auto strong = [&](const Json& spell) {
        return spell_is_strong_against(read_text(spell, "element", ""), target_element);
    };
    // A first pass decides whether the choice is narrowed to strong spells. Against a fire target,
    // an ice spell of damage 20 is chosen over a fire spell of damage 30, because ice is strong
    // there.
    bool any_strong = std::any_of(spells->begin(), spells->end(), [&](const Json& spell) {
        return spell.is_object() && strong(spell);
    });
    const Json* best = nullptr;
    for (const Json& spell : *spells) {
        if (!spell.is_object() || (any_strong && !strong(spell))) {
            continue;
        }
        // Strictly higher only: the spell learned first keeps a tie.
        if (!best || read_int(spell, "damage", 0) > read_int(*best, "damage", 0)) {
            best = &spell;
        }
    }
    return best;
}

SpellRoll calculate_spell_hit_chance(const Json& spell, std::string_view target_element) {
    SpellRoll roll;
    std::string name = read_text(spell, "name", "Unknown Spell");
    // The bonus is in percentage points: 10 gives 0.9, and 20 would give 1.0 but is capped at
    // 0.95, so some draws still miss. There is no lower cap.
    roll.hit_chance =
        std::min(MAX_HIT_CHANCE, BASE_HIT_CHANCE + get_number("spell_accuracy_bonus", 0.0) / 100.0);
    double draw = random_fraction();
    roll.hit = draw < roll.hit_chance;
    trace_library("SPELL ROLL: " + name + " draw " + format_fixed(draw, 3) + " against chance " +
                  format_fixed(roll.hit_chance, 3) + (roll.hit ? ": hit" : ": miss"));
    // On a miss the damage terms keep their zero defaults; hit_chance is already filled in.
    if (!roll.hit) {
        return roll;
    }
    roll.base_damage = read_int(spell, "damage", 0);
    roll.damage_bonus = get_int("spell_damage_bonus", 0);
    roll.advantage = spell_is_strong_against(read_text(spell, "element", ""), target_element);
    double multiplier = roll.advantage ? ADVANTAGE_MULTIPLIER : 1.0;
    // The flat bonus is added before the multiplier and so grows with it: (40 + 5) x 1.5 = 67.5,
    // cut to 67.
    roll.damage = to_whole(
        static_cast<double>(saturating_add(roll.base_damage, roll.damage_bonus)) * multiplier);
    trace_library("SPELL DAMAGE: (" + std::to_string(roll.base_damage) + " + " +
                  std::to_string(roll.damage_bonus) + ") x " + format_fixed(multiplier, 1) + " = " +
                  std::to_string(roll.damage));
    return roll;
}

std::optional<SpellRoll> announce_spell_combat(const Json& spell, std::string_view target_name,
                                               std::string_view target_element,
                                               std::string_view location) {
    // Tested before the roll, so a weapon user uses up no random draw and leaves no trace line.
    if (is_weapon_user_combat()) {
        return std::nullopt;
    }
    SpellRoll roll = calculate_spell_hit_chance(spell, target_element);
    std::string name = read_text(spell, "name", "Unknown Spell");
    std::string element = read_text(spell, "element", "unknown");
    std::string target(target_name);
    if (!roll.hit) {
        speak_as_character(fill(draw_text(MISS_TEXTS),
                                {{"spell", name}, {"element", element}, {"target", target}}),
                           "narrator");
        // A blank result: after a spoken miss the caller sees hit_chance 0.0, not the chance that
        // was rolled.
        return SpellRoll{};
    }
    std::string bonus =
        roll.advantage ? " The " + element + " element is super effective!" : std::string();
    speak_as_character(
        fill(draw_text(hit_texts(location)), {{"spell", name},
                                              {"element", element},
                                              {"target", target},
                                              {"damage", std::to_string(roll.damage)},
                                              {"bonus", bonus}}),
        "narrator");
    // Exactly 100 is not enough. Above 100 this line replaces the one about elemental weaknesses,
    // so at most one extra sentence follows the hit.
    if (roll.damage > DEVASTATING_DAMAGE) {
        speak_as_character("A devastating blow! Your magical prowess is impressive!", "narrator");
    } else if (roll.advantage) {
        speak_as_character("Your knowledge of elemental weaknesses serves you well!", "narrator");
    }
    return roll;
}

}  // namespace glimmerfen
