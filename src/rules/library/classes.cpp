/*
 * Looks classes up by key in the fixed table; every entry but the default counts as a spellcaster,
 * including any added later.
 */
#include "rules/library/classes.h"

#include <algorithm>
#include <iterator>

namespace glimmerfen {

const ClassInfo* find_class(std::string_view key) {
    auto it = std::find_if(std::begin(CLASSES), std::end(CLASSES),
                           [&](const ClassInfo& each) { return each.key == key; });
    return it == std::end(CLASSES) ? nullptr : &*it;
}

bool is_spellcaster_class(std::string_view key) {
    return key != DEFAULT_CLASS && find_class(key) != nullptr;
}

}  // namespace glimmerfen
