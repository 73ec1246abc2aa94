#include "rules/shops/ruby_shop.h"

#include <algorithm>
#include <limits>

#include "rules/economy/bubble_rate.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/display_name.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// A purchase of many booster levels would otherwise draw and describe one pet boost per level.
constexpr std::int64_t MAX_PET_BOOSTS_PER_PURCHASE = 100;

// Exact rubies for `count` levels from `level`: base x ((level + 1) + ... + (level + count)).
// Wide enough that no sum the shop can meet overflows, so "more than the balance" stays true
// even at the largest balance.
__int128 exact_levels_cost(const RubyItem& item, std::int64_t level, std::int64_t count) {
    __int128 n = count;
    return item.base_cost * (n * (static_cast<__int128>(level) + 1) + n * (n - 1) / 2);
}

// Levels below zero only come from a damaged record; they are priced as level zero.
std::int64_t priced_level(std::int64_t level) {
    return std::max<std::int64_t>(level, 0);
}

std::string apply_booster_levels(std::int64_t levels) {
    std::string lines;
    for (std::int64_t i = 0; i < std::min(levels, MAX_PET_BOOSTS_PER_PURCHASE); ++i) {
        auto applied = apply_bubble_booster();
        if (!applied) {
            break;
        }
        lines += "\n" + applied->pet_name + ": +" + format_fixed(applied->boost, 1) + "x";
    }
    update_bubbles_per_second();
    return lines.empty() ? "\nNo pets to boost!" : "\nPet boosts applied:" + lines;
}

}  // namespace

const RubyItem* find_ruby_item(std::string_view key) {
    auto it = std::find_if(std::begin(RUBY_SHOP), std::end(RUBY_SHOP),
                           [&](const RubyItem& item) { return item.key == key; });
    return it == std::end(RUBY_SHOP) ? nullptr : &*it;
}

std::string_view ruby_level_key(const RubyItem& item) {
    if (item.type == "booster") {
        return "bubble_booster_level";
    }
    if (item.type == "treasure") {
        return "treasure_chance";
    }
    return "quest_enhancer_level";
}

std::int64_t ruby_item_level(const RubyItem& item) {
    return get_int(ruby_level_key(item), 0);
}

std::optional<std::int64_t> get_ruby_item_cost(std::string_view key, std::int64_t current_level) {
    const RubyItem* item = find_ruby_item(key);
    if (!item) {
        return std::nullopt;
    }
    return saturating_mul(item->base_cost, saturating_add(current_level, 1));
}

std::int64_t get_max_affordable_ruby_items(std::string_view key, std::int64_t rubies,
                                           std::int64_t current_level) {
    const RubyItem* item = find_ruby_item(key);
    if (!item || rubies <= 0) {
        return 0;
    }
    std::int64_t level = priced_level(current_level);
    // The sum grows with the square of the count, so the cheapest item at the largest balance
    // pays for fewer than 2^32 levels; the level itself must stay a whole number.
    std::int64_t low = 0;
    std::int64_t high = std::min<std::int64_t>(std::int64_t{1} << 32,
                                               std::numeric_limits<std::int64_t>::max() - level);
    while (low < high) {
        std::int64_t middle = low + (high - low + 1) / 2;
        if (exact_levels_cost(*item, level, middle) <= rubies) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::optional<PetBoostApplied> apply_bubble_booster() {
    Json* pets = find_map(game_state, "pets");
    if (!pets || pets->empty()) {
        return std::nullopt;
    }
    auto it = pets->begin();
    std::advance(it, static_cast<std::ptrdiff_t>(random_index(pets->size())));
    PetBoostApplied applied{it.key(), 0.1 + random_fraction() * 0.4};
    Json& pet = it.value();
    if (!pet.is_object()) {
        pet = Json::object();
    }
    pet["bubble_boost_multiplier"] =
        read_number(pet, "bubble_boost_multiplier", 1.0) + applied.boost;
    return applied;
}

RubyPurchase buy_ruby_item(std::string_view key) {
    const RubyItem* item = find_ruby_item(key);
    if (!item) {
        return {};
    }
    std::int64_t level = priced_level(ruby_item_level(*item));
    std::int64_t rubies = get_int("rubies", 0);
    std::int64_t count = get_max_affordable_ruby_items(key, rubies, level);
    if (count == 0) {
        return {false, "Not Enough Rubies",
                "You need " + std::to_string(get_ruby_item_cost(key, level).value_or(0)) +
                    " rubies. You only have " + std::to_string(rubies) + " rubies."};
    }
    // At most the balance, so it fits.
    auto total = static_cast<std::int64_t>(exact_levels_cost(*item, level, count));
    game_state["rubies"] = rubies - total;
    game_state[std::string(ruby_level_key(*item))] = level + count;
    std::string boost_text = item->type == "booster" ? apply_booster_levels(count) : "";
    auto_save();
    std::string purchased = "Purchased " + std::to_string(count) + " " + display_name(item->key) +
                            " level" + (count > 1 ? "s" : "") + " for " + std::to_string(total) +
                            " rubies!";
    speak_as_character(purchased, "narrator");
    return {true, "Purchase Complete!",
            purchased + "\nNew level: " + std::to_string(level + count) + boost_text};
}

}  // namespace glimmerfen
