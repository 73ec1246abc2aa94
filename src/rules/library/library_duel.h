#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerfen {

struct LibraryOpponent {
    std::string_view name;
    std::string_view voice;    // a voice id that speak_as_character takes as it stands
    std::int64_t spell_boost;  // damage one learned spell gains when the player wins
};

inline constexpr LibraryOpponent LIBRARY_NPCS[] = {
    {"Rogue Mage", "Matthew", 5},   {"Dark Cleric", "Brian", 8},    {"Wild Druid", "Russell", 10},
    {"Arcane Scholar", "Joey", 12}, {"Shadow Witch", "Joanna", 15},
};

// One duel in the library against a drawn opponent of strength combat_level x 20, fought with
// the best learned spell against "neutral". A win (damage above the strength) gives 10 combat
// experience and the opponent's boost to one drawn learned spell:
// "Victory! {spell} +{boost} damage, +10 XP". Nullopt after a loss or outside the library.
std::optional<std::string> library_combat_encounter();

}  // namespace glimmerfen
