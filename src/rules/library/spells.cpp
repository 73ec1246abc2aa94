/*
 * Looks up the constant spell tables by class and name, turns an entry into the record that
 * training and the learned list work with, and decides which spells are open at the current
 * library level.
 */
#include "rules/library/spells.h"

#include <algorithm>
#include <iterator>

#include "rules/library/library_record.h"

namespace glimmerfen {

namespace {

constexpr std::int64_t LEGENDARY_LIBRARY_LEVEL = 9;

}  // namespace

// An unknown class gives an empty span, so callers can loop over the result without a check.
std::span<const SpellInfo> spells_of_class(std::string_view class_id) {
    auto it = std::find_if(std::begin(SPELLS), std::end(SPELLS),
                           [&](const ClassSpells& each) { return each.class_id == class_id; });
    return it == std::end(SPELLS) ? std::span<const SpellInfo>{} : it->spells;
}

const SpellInfo* find_spell(std::string_view class_id, std::string_view name) {
    auto spells = spells_of_class(class_id);
    auto it = std::find_if(spells.begin(), spells.end(),
                           [&](const SpellInfo& each) { return each.name == name; });
    return it == spells.end() ? nullptr : &*it;
}

// The keys must match those that spell_learning.cpp reads back, such as "learn_time" for the
// length of an upgrade.
Json spell_to_json(const SpellInfo& spell) {
    Json record = Json::object();
    record["name"] = std::string(spell.name);
    record["damage"] = spell.damage;
    record["element"] = std::string(spell.element);
    record["rarity"] = std::string(spell.rarity);
    record["learn_time"] = spell.learn_time;
    return record;
}

// Rarities other than "legendary" are open at any level.
bool is_spell_available(const SpellInfo& spell) {
    return spell.rarity != "legendary" || library_level() >= LEGENDARY_LIBRARY_LEVEL;
}

}  // namespace glimmerfen
