#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerfen {

inline constexpr std::string_view COMBAT_TYPE_WEAPON_USER = "weapon_user";
inline constexpr std::string_view COMBAT_TYPE_SPELLCASTER = "spellcaster";

// Whether the player fights with spells: `combat_type` is "spellcaster"; a record without one is a
// weapon user's.
bool is_spellcaster();

// Rubies for the next combat-type change: 50 x 2^class_changes, saturating at the largest whole
// number; a negative count reads as 0.
std::int64_t get_class_change_cost();

// What saving a combat type and class came to.
struct ClassChangeResult {
    // False only when a paid combat-type change wanted more rubies than the player holds; then
    // nothing in the record changed.
    bool success = true;
    // The sentences already spoken in the narrator's voice, in order (empty when nothing changed).
    std::vector<std::string> spoken;
    // For a refusal: the price and the rubies at the moment of the call, the box's title and text.
    std::int64_t price = 0;
    std::int64_t rubies = 0;
    std::string refusal_title;    // "Insufficient Rubies"
    std::string refusal_message;  // "Class change costs {price} rubies. You have {rubies} rubies."
};

// Applies the combat-type change, then the class change, and speaks each change as it is made.
// `combat_type` is "weapon_user" or "spellcaster"; `class_id` is "cleric", "druid" or "mage" and is
// read only for a spellcaster. Becoming a weapon user while inside the library also puts the player
// outside (and stops the library's music), since the library is closed to weapon users.
ClassChangeResult change_combat_type_and_class(std::string_view combat_type,
                                               std::string_view class_id);

}  // namespace glimmerfen
