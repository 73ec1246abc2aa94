/*
 * Looks pets up by name in a fixed table and works out their stats from the row and a level. The
 * bubble boost sums those results over the pets stored in the game state, which are keyed by pet
 * name, and the cleanup removes stored names the table lacks. Calculated stats are not written
 * back, so a change to the table shows at the next calculation.
 */
#include "rules/economy/pets.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr std::int64_t COMMON_COST = 25;
constexpr std::int64_t LEGENDARY_COST = 100;

constexpr BasePetStats BASE_PET_STATS[] = {
    {"Wave Spirit", "water", "common", 25, 30, 35, 25, 100, 2, COMMON_COST},
    {"Aqua Guardian", "water", "legendary", 70, 80, 75, 70, 250, 6, LEGENDARY_COST},
    {"Flame Drake", "fire", "common", 40, 20, 30, 25, 90, 2.5, COMMON_COST},
    {"Inferno Phoenix", "fire", "legendary", 95, 60, 80, 70, 220, 6.5, LEGENDARY_COST},
    {"Stone Golem", "earth", "common", 30, 45, 15, 20, 130, 3, COMMON_COST},
    {"Terra Titan", "earth", "legendary", 75, 100, 50, 65, 300, 7, LEGENDARY_COST},
    {"Thunder Beast", "lightning", "common", 35, 25, 40, 30, 95, 2.2, COMMON_COST},
    {"Storm Dragon", "lightning", "legendary", 85, 70, 90, 80, 240, 6.2, LEGENDARY_COST},
    {"Shadow Stalker", "shadow", "common", 38, 28, 45, 35, 85, 3.5, COMMON_COST},
    {"Void Reaper", "shadow", "legendary", 90, 75, 95, 85, 230, 7.5, LEGENDARY_COST},
    {"Light Sprite", "light", "common", 32, 35, 38, 40, 100, 2.8, COMMON_COST},
    {"Radiant Seraph", "light", "legendary", 80, 85, 85, 90, 260, 6.8, LEGENDARY_COST},
    {"Wind Wisp", "wind", "common", 22, 20, 50, 30, 80, 1.8, COMMON_COST},
    {"Storm Phoenix", "wind", "legendary", 65, 65, 100, 75, 210, 5, LEGENDARY_COST},
};

// Halves go to the even neighbour: Stone Golem at level 2 has speed 15 x 1.5 = 22.5, which becomes
// 22, and defense 67.5, which becomes 68.
std::int64_t scaled(std::int64_t base, double multiplier) {
    return round_half_even(static_cast<double>(base) * multiplier);
}

std::string joined(const std::vector<std::string>& names, const char* quote) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + std::string(quote) + name + quote;
    }
    return text;
}

}  // namespace

std::span<const BasePetStats> base_pet_stats() {
    return BASE_PET_STATS;
}

// The pointer leads into the static table, so it stays valid for the whole run; nullptr means an
// unknown name. Names must match exactly, case included.
const BasePetStats* find_base_pet(std::string_view name) {
    auto it = std::find_if(std::begin(BASE_PET_STATS), std::end(BASE_PET_STATS),
                           [&](const BasePetStats& pet) { return pet.name == name; });
    return it == std::end(BASE_PET_STATS) ? nullptr : &*it;
}

// An unknown name yields the zeroed defaults with element "none", so such a pet adds nothing to
// the bubble boost.
PetStats calculate_pet_stats(std::string_view pet_name, std::int64_t level) {
    const BasePetStats* base = find_base_pet(pet_name);
    if (!base) {
        return PetStats{};
    }
    double multiplier = 1.0 + static_cast<double>(level - 1) * 0.5;
    PetStats stats;
    stats.strength = scaled(base->strength, multiplier);
    stats.defense = scaled(base->defense, multiplier);
    stats.speed = scaled(base->speed, multiplier);
    stats.luck = scaled(base->luck, multiplier);
    stats.maxHp = scaled(base->hp, multiplier);
    stats.damage = stats.strength;
    // The boost grows by a flat 0.5 per level and is not multiplied like the other stats: Wave
    // Spirit at level 3 has 2 + 1 = 3, while its strength doubles to 50.
    stats.boost = base->baseBubbleBoost + static_cast<double>(level - 1) * 0.5;
    stats.element = std::string(base->element);
    return stats;
}

double calculate_pet_boost() {
    const Json* pets = find_map(game_state, "pets");
    if (!pets || pets->empty()) {
        return 1.0;
    }
    double total = 0.0;
    for (const auto& [name, pet] : pets->items()) {
        std::int64_t level = read_int(pet, "level", 1);
        double personal = read_number(pet, "bubble_boost_multiplier", 1.0);
        // Wave Spirit at level 1 (2) and Flame Drake at level 2 (3), both with a personal
        // multiplier of 1, total 5, and the result is 1.5.
        total += calculate_pet_stats(name, level).boost * personal;
    }
    return 1.0 + total / 10.0;
}

void cleanup_invalid_pets() {
    Json* pets = find_map(game_state, "pets");
    if (!pets) {
        return;
    }
    // Names are gathered first because erasing from the map during the loop would invalidate the
    // iterator the loop stands on.
    std::vector<std::string> removed;
    for (const auto& [name, pet] : pets->items()) {
        if (!find_base_pet(name)) {
            removed.push_back(name);
        }
    }
    if (removed.empty()) {
        return;
    }
    for (const auto& name : removed) {
        pets->erase(name);
    }
    debug_log("Removed invalid pets: [" + joined(removed, "'") + "]");
    std::cout << "Cleaned up invalid pets: " << joined(removed, "") << std::endl;
}

}  // namespace glimmerfen
