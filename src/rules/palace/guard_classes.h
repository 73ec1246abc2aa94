#pragma once

#include <cstdint>
#include <string_view>

namespace glimmerfen {

struct GuardBaseStats {
    std::int64_t strength;
    std::int64_t defense;
    std::int64_t speed;
    std::int64_t hp;
};

struct GuardClass {
    std::string_view key;
    std::int64_t diamondCost;  // diamonds per guard hired in the diamond shop
    std::int64_t rubyBaseCost;
    GuardBaseStats baseStats;
};

// The classes that can be hired. Captured monsters guard the palace too, under their own names,
// and are not in this table.
inline constexpr GuardClass GUARD_CLASSES[] = {
    {"monster", 50, 15, {40, 50, 20, 150}},
    {"archer", 30, 10, {35, 20, 45, 90}},
    {"warrior", 40, 12, {50, 40, 25, 120}},
    {"mage", 35, 13, {45, 25, 30, 100}},
};

// nullptr for a class the catalogue does not hold.
constexpr const GuardClass* find_guard_class(std::string_view key) {
    for (const GuardClass& guard_class : GUARD_CLASSES) {
        if (guard_class.key == key) {
            return &guard_class;
        }
    }
    return nullptr;
}

}  // namespace glimmerfen
