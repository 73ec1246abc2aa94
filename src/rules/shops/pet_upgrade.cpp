/*
 * Sells pet levels for diamonds. The whole price is summed first and compared with the balance,
 * and a missing pet or a short balance returns a message before anything is written. A successful
 * upgrade then writes the diamonds and the level before it updates the bubble rate and saves.
 */
#include "rules/shops/pet_upgrade.h"

#include "rules/economy/bubble_rate.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

std::int64_t pet_upgrade_cost(std::int64_t level, std::int64_t levels) {
    std::int64_t cost = 0;
    for (std::int64_t i = 0; i < levels; ++i) {
        // Level 3 raised by 2 costs 300 + 400 = 700. The saturating steps hold a huge sum at the
        // maximum instead of letting it wrap to a low price.
        cost = saturating_add(cost, saturating_mul(saturating_add(level, i), 100));
    }
    return cost;
}

PetUpgradeResult upgrade_pet(const std::string& pet_name, std::int64_t levels) {
    Json* pets = find_map(game_state, "pets");
    Json* pet = pets ? find_map(*pets, pet_name) : nullptr;
    if (!pet) {
        return {false, "You don't have a " + pet_name + "!"};
    }
    std::int64_t level = read_int(*pet, "level", 1);
    std::int64_t cost = pet_upgrade_cost(level, levels);
    std::int64_t diamonds = get_int("diamonds", 0);
    if (diamonds < cost) {
        return {false, "Not enough diamonds! Need " + std::to_string(cost) + ", have " +
                           std::to_string(diamonds)};
    }
    game_state["diamonds"] = diamonds - cost;
    std::int64_t new_level = saturating_add(level, levels);
    (*pet)["level"] = new_level;
    play_cash_sound();
    update_bubbles_per_second();
    auto_save();
    return {true, "Upgraded " + pet_name + " " + std::to_string(levels) + " level" +
                      (levels > 1 ? "s" : "") + " to level " + std::to_string(new_level) + "!"};
}

}  // namespace glimmerfen
