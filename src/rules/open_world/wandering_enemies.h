/*
 * Holds the fixed table of wandering foes. generate_npc draws a row and one of its taunts, and the
 * element then guides the choice of weapon or spell and the damage.
 */
#pragma once

#include <string_view>

namespace glimmerfen {

struct WanderingEnemy {
    std::string_view name;
    std::string_view element;
    // Every slot can be drawn, so a row needs all three; one left out would be an empty taunt.
    std::string_view taunts[3];
};

// The foes that attack a player popping in the open world.
inline constexpr WanderingEnemy WANDERING_ENEMIES[] = {
    {"Bubble Bandit", "water", {"Your bubbles are mine!", "Splash!", "Water wins!"}},
    {"Flame Imp", "fire", {"Feel the burn!", "Your bubbles will melt!", "Fire beats all!"}},
    {"Frost Giant", "ice", {"Freeze!", "Ice cold victory!", "You'll shatter like ice!"}},
    {"Storm Elemental", "lightning", {"Feel the shock!", "Lightning strikes!", "Electrifying!"}},
    {"Dark Assassin", "shadow", {"From the shadows!", "Darkness falls!", "You can't see me!"}},
    {"Radiant Angel", "light", {"Light prevails!", "Shine bright!", "Purifying light!"}},
    {"Gale Spirit", "wind", {"Swift as wind!", "Blow you away!", "Catch the breeze!"}},
};

}  // namespace glimmerfen
