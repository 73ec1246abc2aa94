#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "rules/support/record_fields.h"

namespace glimmerfen {

struct SpellInfo {
    std::string_view name;
    std::int64_t damage;
    std::string_view element;
    std::string_view rarity;
    std::int64_t learn_time;  // seconds
};

// New spells are learned in the order of these lists.
inline constexpr SpellInfo CLERIC_SPELLS[] = {
    {"Holy Smite", 50, "holy", "common", 300},
    {"Divine Shield", 30, "holy", "uncommon", 600},
    {"Purify", 60, "holy", "rare", 900},
    {"Healing Light", 40, "light", "common", 300},
    {"Radiant Beam", 65, "light", "uncommon", 600},
    {"Sacred Flame", 55, "fire", "rare", 900},
    {"Blessed Water", 45, "water", "uncommon", 600},
    {"Divine Judgment", 90, "holy", "legendary", 1500},
    {"Celestial Storm", 85, "light", "legendary", 1500},
};

inline constexpr SpellInfo DRUID_SPELLS[] = {
    {"Entangle", 45, "nature", "common", 300},    {"Nature's Wrath", 70, "nature", "rare", 900},
    {"Stone Spear", 50, "earth", "common", 300},  {"Earthquake", 75, "earth", "rare", 900},
    {"Tidal Wave", 55, "water", "uncommon", 600}, {"Wildfire", 60, "fire", "uncommon", 600},
    {"Wind Slash", 50, "air", "common", 300},     {"Gaia's Fury", 95, "earth", "legendary", 1500},
    {"Hurricane", 80, "air", "legendary", 1500},
};

inline constexpr SpellInfo MAGE_SPELLS[] = {
    {"Fireball", 60, "fire", "common", 300},
    {"Meteor", 80, "fire", "rare", 900},
    {"Ice Lance", 55, "ice", "uncommon", 600},
    {"Blizzard", 75, "ice", "rare", 900},
    {"Lightning Bolt", 65, "lightning", "uncommon", 600},
    {"Chain Lightning", 70, "lightning", "rare", 900},
    {"Arcane Missiles", 50, "arcane", "common", 300},
    {"Time Warp", 85, "arcane", "legendary", 1200},
    {"Inferno", 100, "fire", "legendary", 1500},
    {"Absolute Zero", 95, "ice", "legendary", 1500},
    {"Storm Lord", 90, "lightning", "legendary", 1500},
};

struct ClassSpells {
    std::string_view class_id;
    std::span<const SpellInfo> spells;
};

inline constexpr ClassSpells SPELLS[] = {
    {"cleric", CLERIC_SPELLS},
    {"druid", DRUID_SPELLS},
    {"mage", MAGE_SPELLS},
};

// The spells of a spellcaster class in learning order; empty for any other class.
std::span<const SpellInfo> spells_of_class(std::string_view class_id);

// nullptr when the class has no spell of that name.
const SpellInfo* find_spell(std::string_view class_id, std::string_view name);

// A fresh copy of a catalogue entry: `name`, `damage`, `element`, `rarity`, `learn_time`.
Json spell_to_json(const SpellInfo& spell);

// Legendary spells wait for library level 9.
bool is_spell_available(const SpellInfo& spell);

}  // namespace glimmerfen
