#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerfen {

struct RubyItem {
    std::string_view key;
    std::int64_t base_cost;  // rubies for the first level; level L+1 costs base_cost x (L + 1)
    std::string_view type;   // "booster", "treasure", anything else counts as "quest"
    std::string_view description;
};

inline constexpr RubyItem RUBY_SHOP[] = {
    {"bubble_booster", 10, "booster", "Increases bubble production"},
    {"treasure_finder", 25, "treasure", "Find treasure chests"},
    {"quest_enhancer", 50, "quest", "Better quest rewards"},
};

const RubyItem* find_ruby_item(std::string_view key);

// The `game_state` key that holds an item's level.
std::string_view ruby_level_key(const RubyItem& item);
std::int64_t ruby_item_level(const RubyItem& item);

// Rubies for the level after `current_level`; nullopt for a key the shop does not sell.
std::optional<std::int64_t> get_ruby_item_cost(std::string_view key, std::int64_t current_level);

// How many consecutive levels from `current_level` the rubies pay for.
std::int64_t get_max_affordable_ruby_items(std::string_view key, std::int64_t rubies,
                                           std::int64_t current_level);

struct PetBoostApplied {
    std::string pet_name;
    double boost = 0.0;
};

// Raises a random owned pet's personal multiplier by 0.1 to 0.5; nullopt without pets.
std::optional<PetBoostApplied> apply_bubble_booster();

// What a ruby purchase came to: the title and text of the box the shop shows either way.
struct RubyPurchase {
    bool success = false;
    std::string title;
    std::string message;
};

// Buys as many levels of an item as the rubies pay for at the moment of the call.
RubyPurchase buy_ruby_item(std::string_view key);

}  // namespace glimmerfen
