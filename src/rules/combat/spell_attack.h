#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

struct SpellAdvantage {
    std::string_view spell_element;
    std::string_view strong_against[2];  // empty views where there are fewer
};

// A spell is strong against targets of the listed elements; other targets are never weak.
inline constexpr SpellAdvantage SPELL_ADVANTAGES[] = {
    {"fire", {"ice", "nature"}},         {"ice", {"fire", "earth"}},
    {"lightning", {"water", "metal"}},   {"water", {"fire", "earth"}},
    {"earth", {"air", "lightning"}},     {"air", {"earth", "fire"}},
    {"holy", {"dark", "shadow"}},        {"light", {"shadow", "dark"}},
    {"nature", {"metal", "artificial"}}, {"arcane", {}},
};

bool spell_is_strong_against(std::string_view spell_element, std::string_view target_element);

// The outcome of one spell attack. A miss has `hit` false and `damage` 0.
struct SpellRoll {
    bool hit = false;
    std::int64_t damage = 0;
    double hit_chance = 0.0;
    bool advantage = false;
    std::int64_t base_damage = 0;
    std::int64_t damage_bonus = 0;
};

// The learned spell with the highest damage among those strong against the target (all of them
// when none is); the first learned wins a tie. The record inside game_state itself, so it is only
// valid until the record next changes; nullptr for a weapon user or a player without spells.
const Json* get_best_spell_for_combat(std::string_view target_element);

// One draw: a hit when the fraction is below min(0.95, 0.8 + spell_accuracy_bonus / 100).
// Traces the draw and the damage terms to library_debug.txt.
SpellRoll calculate_spell_hit_chance(const Json& spell, std::string_view target_element = "");

// Rolls the attack and speaks it in the narrator's voice; nullopt (nothing spoken, nothing drawn)
// for a weapon user. `location` is "library", "dungeon" or anything else for the open world.
std::optional<SpellRoll> announce_spell_combat(const Json& spell, std::string_view target_name,
                                               std::string_view target_element = "",
                                               std::string_view location = "normal");

}  // namespace glimmerfen
