#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

struct ArtifactInfo {
    std::string_view name;
    // "accuracy", "damage", "library_upgrade", "pet_boost" or "bubble_boost"
    std::string_view type;
    double effect;
    std::string_view rarity;
    std::string_view funny_event;  // spoken first when it is found
};

// What the library's shelves give up; every artifact is equally likely, whatever its rarity.
inline constexpr ArtifactInfo ARTIFACTS[] = {
    {"Crystal of Accuracy", "accuracy", 10, "common",
     "You trip over a glowing crystal while reading. Oops!"},
    {"Orb of Power", "damage", 15, "uncommon",
     "A magical orb falls from a high shelf and bonks you on the head!"},
    {"Tome of Focus", "accuracy", 20, "rare",
     "You sneeze so hard that a dusty tome flies open, revealing magical secrets!"},
    {"Staff Fragment", "damage", 25, "rare",
     "You accidentally sit on what you thought was a chair... it was a broken staff!"},
    {"Mystic Gem", "library_upgrade", 1, "legendary",
     "A gem rolls out of your sandwich. Wait, was that supposed to be a pickle?"},
    {"Ancient Scroll", "library_upgrade", 1, "rare",
     "You unroll what you thought was toilet paper... it's an ancient magical scroll!"},
    {"Wisdom Crystal", "library_upgrade", 1, "uncommon",
     "A crystal falls out of your pocket. When did you pick that up?"},
    {"Library Cornerstone", "library_upgrade", 2, "legendary",
     "You stub your toe on a glowing stone. It seems important... and painful!"},
    {"Enchanted Quill", "pet_boost", 0.1, "uncommon",
     "A quill starts writing by itself, tickling your nose in the process!"},
    {"Bubble Stone", "bubble_boost", 1000, "rare",
     "You find a stone that makes tiny bubbles when you poke it. Adorable!"},
};

// The record of an artifact as `artifacts` holds it; whole effects stay whole numbers.
Json artifact_to_json(const ArtifactInfo& artifact);

// Inside the library, finds one artifact with chance 0.3 and applies it: bonuses, pet
// efficiency and bubbles take effect at once, library-upgrade artifacts are kept. Speaks the
// find when library events are announced and saves to the cloud. "Found {name} ({rarity})!" or
// nullopt.
std::optional<std::string> find_artifact();

}  // namespace glimmerfen
