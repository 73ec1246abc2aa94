/*
 * Sells boosts, pet eggs, weapons and guards for diamonds, with the balance and the goods living
 * in the shared `game_state`. Each purchase looks up what is asked for, reads the balance and
 * refuses before anything is written when it falls short; otherwise it takes the diamonds, writes
 * the goods and saves. Boosts and guards share one division that spends as much of the balance as
 * it can, while an egg or a weapon is a single unit. The button labels use the same lookups and
 * prices.
 */
#include "rules/shops/diamond_shop.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "rules/combat/weapon_catalogue.h"
#include "rules/economy/pets.h"
#include "rules/palace/guard_classes.h"
#include "rules/palace/palace.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

const std::string DIAMOND = "\xF0\x9F\x92\x8E";  // the gem sign the labels price in

struct BuiltInBoost {
    const char* name;
    std::int64_t cost;
    double multiplier;
    double duration;
};

constexpr BuiltInBoost BUILT_IN_BOOSTS[] = {
    {"Speed Boost", 5, 2.0, 600},
    {"Super Speed", 15, 3.0, 900},
    {"Mega Boost", 30, 5.0, 1800},
};

std::vector<BoostOffer> built_in_boosts() {
    std::vector<BoostOffer> offers;
    for (const auto& boost : BUILT_IN_BOOSTS) {
        // Wrapped as a floating-point Json value so the label prints it the way it prints a saved
        // multiplier, for example 2.0x.
        offers.push_back({boost.name, boost.cost, Json(boost.multiplier), boost.duration});
    }
    return offers;
}

// A price of 0 would divide by zero and a negative one would pay the player for buying.
std::optional<std::int64_t> positive_whole(const Json& value) {
    if (value.is_number_integer()) {
        std::int64_t whole = json_to_int(value, 0);
        return whole > 0 ? std::optional(whole) : std::nullopt;
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // A price saved as 5.0 passes and 5.5 does not. The upper bound lies just under 2^63,
        // about 9.22e18, so the cast below cannot overflow, and NaN fails the comparisons.
        if (number >= 1.0 && number < 9.2e18 && number == std::trunc(number)) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<BoostOffer> saved_boost(const std::string& name, const Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    // A missing field comes back as a null Json value, which fails the checks below, so an
    // incomplete entry is left out. The object check above has to come first, because `value`
    // throws on anything else.
    auto cost = positive_whole(entry.value("cost", Json()));
    const Json multiplier = entry.value("multiplier", Json());
    const Json duration = entry.value("duration", Json());
    if (!cost || !multiplier.is_number() || !duration.is_number()) {
        return std::nullopt;
    }
    return BoostOffer{name, *cost, multiplier, duration.get<double>()};
}

std::int64_t diamonds_held() {
    return get_int("diamonds", 0);
}

// How many units of `cost` the diamonds pay for; none when the balance is not above 0.
std::int64_t affordable(std::int64_t diamonds, std::int64_t cost) {
    // `cost` must be above 0, which `positive_whole` ensures for saved boosts. Whole division
    // drops the remainder: 17 diamonds at 5 each pay for 3.
    return diamonds > 0 ? diamonds / cost : 0;
}

DiamondPurchase insufficient_funds(std::int64_t cost, std::int64_t diamonds,
                                   std::string_view per = "") {
    return {false, "Insufficient Funds",
            "Need " + std::to_string(cost) + " diamonds" + std::string(per) + ", you have " +
                std::to_string(diamonds)};
}

bool owns_pet(const std::string& name) {
    const Json* pets = find_map(game_state, "pets");
    return pets && pets->contains(name);
}

bool sells_guard(std::string_view guard_class) {
    return std::ranges::find(GUARDS_FOR_SALE, guard_class) != std::end(GUARDS_FOR_SALE);
}

// A running boost gains the new one's extra multiplier and time; otherwise the new one replaces
// whatever multiplier the last boost left behind.
void start_or_extend_boost(double total_multiplier, double total_duration) {
    double now = now_seconds();
    double end = get_number("boost_end_time", 0.0);
    // An end time of 0 stands for no boost, and one already reached counts as expired.
    if (end != 0.0 && now < end) {
        // Only the part above 1 is added, so a running 2.0 joined by 3.0 gives 4.0, not 5.0. The
        // time is added to the old end rather than to now, which keeps the seconds still left.
        game_state["boost_multiplier"] =
            get_number("boost_multiplier", 1.0) + total_multiplier - 1.0;
        game_state["boost_end_time"] = end + total_duration;
    } else {
        game_state["boost_multiplier"] = total_multiplier;
        game_state["boost_end_time"] = now + total_duration;
    }
}

}  // namespace

std::vector<BoostOffer> boost_offers() {
    auto saved = game_state.find("boosts");
    if (saved == game_state.end()) {
        return built_in_boosts();
    }
    if (!saved->is_object()) {
        debug_log("Diamond shop offers the built-in boosts: the saved boosts are not a map: " +
                  saved->dump());
        return built_in_boosts();
    }
    // An empty saved map, or one whose entries are all rejected, leaves no boosts on sale; the
    // built-in ones do not step in here.
    std::vector<BoostOffer> offers;
    for (const auto& [name, entry] : saved->items()) {
        if (auto offer = saved_boost(name, entry)) {
            offers.push_back(std::move(*offer));
        } else {
            debug_log("Diamond shop leaves out the saved boost " + name + ": " + entry.dump());
        }
    }
    return offers;
}

std::int64_t egg_price(std::string_view rarity) {
    return rarity == "common" ? 25 : 100;
}

std::vector<std::string> egg_candidates(std::string_view rarity) {
    std::vector<std::string> candidates;
    for (const auto& pet : base_pet_stats()) {
        std::string name(pet.name);
        // Ownership is read on each call, so a hatched pet drops out of both the next draw and the
        // egg label's count.
        if (pet.rarity == rarity && !owns_pet(name)) {
            candidates.push_back(std::move(name));
        }
    }
    return candidates;
}

std::string boost_button_label(const BoostOffer& offer, std::int64_t diamonds) {
    std::int64_t count = affordable(diamonds, offer.cost);
    // Part minutes are dropped, so 90 seconds shows as 1min.
    std::int64_t minutes = to_whole(std::floor(offer.duration / 60.0));
    std::string terms = "(" + offer.multiplier.dump() + "x for " + std::to_string(minutes) + "min)";
    std::string price = std::to_string(offer.cost) + DIAMOND;
    if (count > 0) {
        return offer.name + " - " + price + " each " + terms + " - can buy " +
               std::to_string(count);
    }
    return offer.name + " - " + price + " " + terms + " - can't afford";
}

std::string egg_button_label(std::string_view rarity) {
    return display_name(rarity) + " Egg - " + std::to_string(egg_price(rarity)) + DIAMOND + " (" +
           std::to_string(egg_candidates(rarity).size()) + " available)";
}

std::string guard_button_label(std::string_view guard_class) {
    const GuardClass* hired = find_guard_class(guard_class);
    return display_name(guard_class) + " Guard - " +
           std::to_string(hired ? hired->diamondCost : 0) + DIAMOND;
}

std::string weapon_button_label(std::string_view weapon_key) {
    const WeaponInfo* weapon = find_weapon(weapon_key);
    if (!weapon) {
        return display_name(weapon_key);
    }
    return display_name(weapon_key) + " - " + std::to_string(weapon->base_cost) + DIAMOND + " (" +
           std::string(weapon->element) + ", " + std::to_string(weapon->base_damage) +
           " base damage)";
}

DiamondPurchase buy_boost(std::string_view name) {
    auto offers = boost_offers();
    // The offers are built afresh, so the price charged is the record's current one, not that of a
    // label drawn earlier.
    auto offer = std::ranges::find(offers, name, &BoostOffer::name);
    if (offer == offers.end()) {
        return {};
    }
    std::int64_t diamonds = diamonds_held();
    std::int64_t count = affordable(diamonds, offer->cost);
    if (count == 0) {
        speak_as_character("Not enough diamonds!", "narrator");
        return insufficient_funds(offer->cost, diamonds);
    }
    std::int64_t total = count * offer->cost;  // at most the balance
    game_state["diamonds"] = diamonds - total;
    auto units = static_cast<double>(count);
    // Each unit adds its own extra and time: three boosts of 2.0 for 600 seconds come to 1 + 1.0 x
    // 3 = 4.0 for 1800 seconds. That is what buying them one after another would reach, from 2.0
    // to 3.0 to 4.0.
    start_or_extend_boost(1.0 + (offer->multiplier.get<double>() - 1.0) * units,
                          offer->duration * units);
    auto_save();
    speak_as_character("Purchased " + std::to_string(count) + " " + offer->name + " boosts for " +
                           std::to_string(total) + " diamonds!",
                       "narrator");
    return {true, "", ""};
}

DiamondPurchase buy_pet_egg(std::string_view rarity) {
    std::int64_t price = egg_price(rarity);
    std::int64_t diamonds = diamonds_held();
    if (diamonds < price) {
        return insufficient_funds(price, diamonds);
    }
    auto candidates = egg_candidates(rarity);
    // Checked before payment, so an egg that could hatch nothing costs nothing. It also gives the
    // random pick below a list that is not empty.
    if (candidates.empty()) {
        return {false, "No Pets", "No " + std::string(rarity) + " pets available!"};
    }
    const std::string pet = candidates[random_index(candidates.size())];
    game_state["diamonds"] = diamonds - price;
    if (!find_map(game_state, "pets")) {
        game_state["pets"] = Json::object();
    }
    // The candidates exclude owned pets, so this adds a new entry and cannot reset the level of a
    // pet already held.
    game_state["pets"][pet] = {{"level", 1}, {"bubble_boost_multiplier", 1.0}};
    auto_save();
    speak_as_character("Hatched " + pet + " from " + std::string(rarity) + " egg!", "narrator");
    return {true, "Pet Hatched!", "Hatched " + pet + "!"};
}

DiamondPurchase buy_weapon(std::string_view weapon_key) {
    const WeaponInfo* weapon = find_weapon(weapon_key);
    if (!weapon) {
        return {};
    }
    std::int64_t diamonds = diamonds_held();
    if (diamonds < weapon->base_cost) {
        return insufficient_funds(weapon->base_cost, diamonds);
    }
    game_state["diamonds"] = diamonds - weapon->base_cost;
    if (!find_map(game_state, "weapons")) {
        // Without a weapons map, one is started with the bubble gun at level 1, so the record
        // holds that weapon beside the one bought.
        game_state["weapons"] = {{"bubble_gun", {{"level", 1}}}};
    }
    game_state["weapons"][std::string(weapon_key)] = {{"level", 1}};
    auto_save();
    std::string shown = display_name(weapon_key);
    speak_as_character(
        "Purchased " + shown + " for " + std::to_string(weapon->base_cost) + " diamonds!",
        "narrator");
    return {true, "Weapon Purchased!", "Purchased " + shown + "!"};
}

DiamondPurchase buy_guard(std::string_view guard_class) {
    const GuardClass* hired = find_guard_class(guard_class);
    // A class must be both in the catalogue and on the sale list; being a known guard class is not
    // enough.
    if (!hired || !sells_guard(guard_class)) {
        return {};
    }
    std::int64_t diamonds = diamonds_held();
    std::int64_t count = affordable(diamonds, hired->diamondCost);
    if (count == 0) {
        return insufficient_funds(hired->diamondCost, diamonds, " per guard");
    }
    // Reached only once the purchase is sure to go ahead, and run before the guards are added.
    initialize_palace();
    std::int64_t total = count * hired->diamondCost;
    game_state["diamonds"] = diamonds - total;
    add_palace_guards(guard_class, count);
    auto_save();
    play_cash_sound();
    return {true, "Guards Hired!",
            "Hired " + std::to_string(count) + " " + display_name(guard_class) + " guard" +
                (count > 1 ? "s" : "") + " for " + std::to_string(total) + " diamonds!"};
}

}  // namespace glimmerfen
