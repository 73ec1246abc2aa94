#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen {

struct PetUpgradeResult {
    bool success = false;
    std::string message;
};

// Diamonds for the next `levels` levels of a pet at `level`: level x 100 for each one.
std::int64_t pet_upgrade_cost(std::int64_t level, std::int64_t levels = 1);

// Raises an owned pet by `levels` levels for diamonds.
PetUpgradeResult upgrade_pet(const std::string& pet_name, std::int64_t levels = 1);

}  // namespace glimmerfen
