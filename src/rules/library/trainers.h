/*
 * Holds the constant tables that say who teaches what: each class has its trainers, and each
 * trainer a list of spell names. A new lesson looks up the trainer by spell, while an upgrade
 * draws a trainer first and then picks among the spells on that list. The tables therefore decide
 * both who speaks and which spells one draw can upgrade.
 */
#pragma once

#include <span>
#include <string_view>

namespace glimmerfen {

struct TrainerInfo {
    std::string_view name;
    std::string_view voice;  // a voice id that speak_as_character takes as it stands
    // A view of one of the arrays below, which live as long as the program. Names are compared
    // letter by letter with those in spells.h, so a spell renamed there has to be renamed here
    // too.
    std::span<const std::string_view> spells;
};

namespace trainer_spells {
// Within a class each spell stands in exactly one list: the cleric's nine are split 4, 3 and 2. A
// spell left out would be learned without a trainer's speech and could not be upgraded.
inline constexpr std::string_view ELDRIN[] = {"Holy Smite", "Divine Shield", "Purify",
                                              "Divine Judgment"};
inline constexpr std::string_view MIRIEL[] = {"Healing Light", "Radiant Beam", "Celestial Storm"};
inline constexpr std::string_view GARETH[] = {"Sacred Flame", "Blessed Water"};
inline constexpr std::string_view LYRALEI[] = {"Entangle", "Nature's Wrath"};
inline constexpr std::string_view THALION[] = {"Stone Spear", "Earthquake", "Gaia's Fury"};
inline constexpr std::string_view SYLVANA[] = {"Tidal Wave", "Wildfire", "Wind Slash", "Hurricane"};
inline constexpr std::string_view KAEL[] = {"Fireball", "Meteor", "Inferno"};
inline constexpr std::string_view JAINA[] = {"Ice Lance", "Blizzard", "Absolute Zero"};
inline constexpr std::string_view VEX[] = {"Lightning Bolt", "Chain Lightning", "Arcane Missiles",
                                           "Time Warp", "Storm Lord"};
}  // namespace trainer_spells

inline constexpr TrainerInfo CLERIC_TRAINERS[] = {
    {"Master Eldrin", "Matthew", trainer_spells::ELDRIN},
    {"Sister Miriel", "Joanna", trainer_spells::MIRIEL},
    {"Paladin Gareth", "Brian", trainer_spells::GARETH},
};

inline constexpr TrainerInfo DRUID_TRAINERS[] = {
    {"Sage Lyralei", "Amy", trainer_spells::LYRALEI},
    {"Elder Thalion", "Russell", trainer_spells::THALION},
    {"Druid Sylvana", "Emma", trainer_spells::SYLVANA},
};

inline constexpr TrainerInfo MAGE_TRAINERS[] = {
    {"Archmage Kael", "Joey", trainer_spells::KAEL},
    {"Wizard Jaina", "Kimberly", trainer_spells::JAINA},
    {"Sorcerer Vex", "Justin", trainer_spells::VEX},
};

struct ClassTrainers {
    std::string_view class_id;
    std::span<const TrainerInfo> trainers;
};

// Uses the same class ids as SPELLS; a class found there but not here would learn spells but never
// get an upgrade.
inline constexpr ClassTrainers TRAINERS[] = {
    {"cleric", CLERIC_TRAINERS},
    {"druid", DRUID_TRAINERS},
    {"mage", MAGE_TRAINERS},
};

// The trainers of a spellcaster class; empty for any other class.
std::span<const TrainerInfo> trainers_of_class(std::string_view class_id);

// The trainer of the class who teaches the spell; nullptr when none does.
const TrainerInfo* find_trainer_for_spell(std::string_view class_id, std::string_view spell_name);

}  // namespace glimmerfen
