#include "rules/shops/bubble_shop.h"

#include "rules/economy/bubble_rate.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double PRICE_GROWTH = 1.15;
constexpr const char* INSUFFICIENT_TITLE = "Insufficient Bubbles";

Json* find_upgrade(const std::string& name) {
    Json* upgrades = find_map(game_state, "upgrades");
    return upgrades ? find_map(*upgrades, name) : nullptr;
}

// The balance is read here, at the click, because the tick keeps paying while the shop is open.
void settle_purchase(Json& upgrade, std::int64_t units, std::int64_t paid,
                     std::int64_t next_price) {
    set_bubble_balance(get_bubble_balance() - paid);
    upgrade["owned"] = saturating_add(read_int(upgrade, "owned", 0), units);
    upgrade["cost"] = next_price;
    play_cash_sound();
    update_bubbles_per_second();
    auto_save();
}

}  // namespace

std::int64_t grow_upgrade_price(std::int64_t price) {
    return to_whole(static_cast<double>(price) * PRICE_GROWTH);
}

AffordableUnits max_affordable_units(std::int64_t budget, std::int64_t price) {
    AffordableUnits units;
    // A price that is not positive would be bought without end; only a damaged save holds one.
    while (price > 0 && budget >= price) {
        std::int64_t next = grow_upgrade_price(price);
        if (next == price) {
            // Below 7 the growth truncates back to the same price, so the remaining units all
            // cost the same: count them at once instead of one by one, which could freeze the
            // game for a large balance.
            std::int64_t more = budget / price;
            units.count = saturating_add(units.count, more);
            units.total = saturating_add(units.total, more * price);
            break;
        }
        budget -= price;
        units.total = saturating_add(units.total, price);
        ++units.count;
        price = next;
    }
    units.next_price = price;
    return units;
}

AffordableUnits calculate_max_affordable(const Json& upgrade) {
    return max_affordable_units(get_bubble_balance(), read_int(upgrade, "cost", 0));
}

ShopOutcome buy_max_upgrade(const std::string& name) {
    Json* upgrade = find_upgrade(name);
    if (!upgrade) {
        return {};
    }
    AffordableUnits units = calculate_max_affordable(*upgrade);
    if (units.count == 0) {
        return {false, INSUFFICIENT_TITLE, "You can't afford any of this upgrade!"};
    }
    settle_purchase(*upgrade, units.count, units.total, units.next_price);
    std::string spoken = "Purchased " + std::to_string(units.count) + " " + name +
                         " upgrades for " + format_thousands(units.total) + " bubbles!";
    speak_as_character(spoken, "narrator");
    return {true, "", spoken};
}

ShopOutcome buy_one_upgrade(const std::string& name) {
    Json* upgrade = find_upgrade(name);
    if (!upgrade) {
        return {};
    }
    std::int64_t price = read_int(*upgrade, "cost", 0);
    std::int64_t balance = get_bubble_balance();
    if (balance < price) {
        return {false, INSUFFICIENT_TITLE,
                "You need " + format_thousands(price) + " bubbles but only have " +
                    format_thousands(balance) + "!"};
    }
    settle_purchase(*upgrade, 1, price, grow_upgrade_price(price));
    std::string spoken = "Purchased " + name + " for " + format_thousands(price) + " bubbles!";
    speak_as_character(spoken, "narrator");
    return {true, "", spoken};
}

}  // namespace glimmerfen
