#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glimmerfen {

struct BasePetStats {
    std::string_view name;
    std::string_view element;
    std::string_view rarity;
    std::int64_t strength;
    std::int64_t defense;
    std::int64_t speed;
    std::int64_t luck;
    std::int64_t hp;
    double baseBubbleBoost;
    std::int64_t cost;  // the egg price in diamonds
};

// The fourteen pets, in the order eggs list them.
std::span<const BasePetStats> base_pet_stats();
const BasePetStats* find_base_pet(std::string_view name);

struct PetStats {
    std::int64_t strength = 0;
    std::int64_t defense = 0;
    std::int64_t speed = 0;
    std::int64_t luck = 0;
    std::int64_t maxHp = 0;
    std::int64_t damage = 0;
    double boost = 0.0;
    std::string element = "none";
};

PetStats calculate_pet_stats(std::string_view pet_name, std::int64_t level);

// 1 + (sum of each pet's boost times its personal multiplier) / 10; 1.0 without pets.
double calculate_pet_boost();

// Drops pets the pet catalogue does not know.
void cleanup_invalid_pets();

}  // namespace glimmerfen
