#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerfen {

struct TreasureChest {
    std::string type;  // "bubbles", "diamonds" or "rubies"
    std::int64_t amount = 0;
};

// A one-in-a-hundred find during a payout. The reward is granted before the chest is returned.
std::optional<TreasureChest> check_treasure_chest();

// "Treasure chest found! You got 1,000 bubbles!"
std::string treasure_announcement(const TreasureChest& chest);

}  // namespace glimmerfen
