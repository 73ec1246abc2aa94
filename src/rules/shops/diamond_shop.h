#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/support/record_fields.h"

namespace glimmerfen {

// A timed income boost the diamond shop sells.
struct BoostOffer {
    std::string name;
    std::int64_t cost = 0;  // diamonds, always above 0
    Json multiplier;        // kept as stored: its label prints it as the save holds it
    double duration = 0.0;  // seconds
};

// The boosts on sale, in order: the saved `boosts` map when there is one, else the built-in
// offers. Saved entries whose price could not be divided by, or whose multiplier or duration is
// not a number, are logged and left out.
std::vector<BoostOffer> boost_offers();

inline constexpr std::string_view EGG_RARITIES[] = {"common", "legendary"};
// 25 diamonds for a common egg, 100 for any other.
std::int64_t egg_price(std::string_view rarity);
// The catalogue pets of a rarity that are not owned, in catalogue order.
std::vector<std::string> egg_candidates(std::string_view rarity);

// The guard classes the shop hires out, in the order it shows them.
inline constexpr std::string_view GUARDS_FOR_SALE[] = {"archer", "warrior", "mage"};

// Button labels, read from the record at the moment they are asked for.
std::string boost_button_label(const BoostOffer& offer, std::int64_t diamonds);
std::string egg_button_label(std::string_view rarity);
std::string guard_button_label(std::string_view guard_class);
std::string weapon_button_label(std::string_view weapon_key);

// What a press of a shop button came to. A non-empty message is shown in a box: with the warning
// icon on a refusal, with the information icon after a purchase. A key the shop does not sell
// gives a refusal without a message.
struct DiamondPurchase {
    bool success = false;
    std::string title;
    std::string message;
};

// Each buys with the diamonds held at the moment of the call. Boosts and guards are bought in
// bulk: as many as the diamonds pay for.
DiamondPurchase buy_boost(std::string_view name);
DiamondPurchase buy_pet_egg(std::string_view rarity);
DiamondPurchase buy_weapon(std::string_view weapon_key);
DiamondPurchase buy_guard(std::string_view guard_class);

}  // namespace glimmerfen
