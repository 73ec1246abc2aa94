#pragma once

#include <string_view>

namespace glimmerfen {

struct ClassInfo {
    std::string_view key;
    std::string_view name;
    std::string_view description;
};

// The four classes a player can be; a new player is a weapon user.
inline constexpr ClassInfo CLASSES[] = {
    {"weapon_user", "Weapon User", "Uses weapons in combat (current system)"},
    {"cleric", "Cleric", "Holy magic user with healing abilities"},
    {"druid", "Druid", "Nature magic user with elemental spells"},
    {"mage", "Mage", "Arcane magic user with high damage spells"},
};

inline constexpr std::string_view DEFAULT_CLASS = "weapon_user";

// nullptr for a key that is not a class.
const ClassInfo* find_class(std::string_view key);

// True for "cleric", "druid" and "mage".
bool is_spellcaster_class(std::string_view key);

}  // namespace glimmerfen
