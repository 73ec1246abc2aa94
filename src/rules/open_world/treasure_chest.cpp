/*
 * Rolls for a treasure chest, credits its contents to the player and words the find. The reward is
 * already paid when check_treasure_chest returns, so a caller passes the chest on to
 * treasure_announcement and must not credit it again.
 */
#include "rules/open_world/treasure_chest.h"

#include <string_view>

#include "rules/seams/random_source.h"
#include "rules/state/game_state.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double CHEST_CHANCE = 0.01;

// For diamonds and rubies, type is also the game_state key that is credited. Both least and most
// can be drawn.
struct ChestKind {
    std::string_view type;
    std::int64_t least;
    std::int64_t most;
};

constexpr ChestKind CHEST_KINDS[] = {
    {"bubbles", 100, 1000},
    {"diamonds", 1, 5},
    {"rubies", 1, 3},
};

}  // namespace

std::optional<TreasureChest> check_treasure_chest() {
    if (!random_chance(CHEST_CHANCE)) {
        return std::nullopt;
    }
    const ChestKind& kind = CHEST_KINDS[random_index(std::size(CHEST_KINDS))];
    TreasureChest chest{std::string(kind.type), random_int(kind.least, kind.most)};
    if (kind.type == "bubbles") {
        add_bubbles(chest.amount);
    } else {
        add_to_int(kind.type, chest.amount);
    }
    return chest;
}

std::string treasure_announcement(const TreasureChest& chest) {
    std::string amount =
        chest.type == "bubbles" ? format_thousands(chest.amount) : std::to_string(chest.amount);
    return "Treasure chest found! You got " + amount + " " + chest.type + "!";
}

}  // namespace glimmerfen
