/*
 * Builds the sentences about pets and affordable upgrades that the status announcement joins into
 * its text. Everything is read from game_state and nothing is written. A sentence ends with a
 * space and an empty string means there is nothing to say, so pieces can be joined without checks.
 */
#include "rules/open_world/holdings_text.h"

#include "rules/economy/pets.h"
#include "rules/state/game_state.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// The fallback stands in when the map, the entry or its cost is missing.
std::int64_t upgrade_cost(const char* name, std::int64_t fallback) {
    const Json* upgrades = find_map(game_state, "upgrades");
    const Json* upgrade = upgrades ? find_map(*upgrades, name) : nullptr;
    return upgrade ? read_int(*upgrade, "cost", fallback) : fallback;
}

}  // namespace

bool has_upgrades() {
    const Json* upgrades = find_map(game_state, "upgrades");
    return upgrades && !upgrades->empty();
}

std::string pet_boost_sentence() {
    const Json* pets = find_map(game_state, "pets");
    if (!pets || pets->empty()) {
        return "";
    }
    std::size_t count = pets->size();
    return "Your " + std::to_string(count) + " pet" + (count > 1 ? "s are" : " is") +
           " providing a " + format_fixed(calculate_pet_boost(), 1) + "x boost. ";
}

std::string affordable_upgrade_hint(std::int64_t balance) {
    std::int64_t auto_popper = upgrade_cost("Auto Popper", 50);
    std::int64_t blaster = upgrade_cost("Bubble Blaster", 200);
    std::int64_t factory = upgrade_cost("Foam Factory", 500);
    // With the fallback costs, 49 gives no hint, 50 to 199 names the Auto Popper, 200 to 499 the
    // Bubble Blaster, and 500 or more the Foam Factory.
    if (balance >= auto_popper && balance < blaster) {
        return "You can afford an Auto Popper upgrade! ";
    }
    if (balance >= blaster && balance < factory) {
        return "You can afford a Bubble Blaster upgrade! ";
    }
    if (balance >= factory) {
        return "You can afford a Foam Factory upgrade! ";
    }
    return "";
}

}  // namespace glimmerfen
