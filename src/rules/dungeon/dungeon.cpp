/*
 * Runs the timed dungeon fights. check_dungeon_combat decides whether one is due,
 * encounter_monster draws and scales a monster, and fight_monster settles it with a single player
 * attack: damage of at least the monster's HP wins, anything less lets it go. A win pays out
 * rewards, may capture the monster and awards experience. The steps write their effects straight
 * to game_state and return pieces of text, which are joined into the fight's result.
 */
#include "rules/dungeon/dungeon.h"

#include <algorithm>

#include "rules/combat/combat.h"
#include "rules/combat/spell_attack.h"
#include "rules/combat/weapons.h"
#include "rules/library/class_change.h"
#include "rules/palace/palace.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// Three minutes, in the milliseconds of now_ms.
constexpr double COMBAT_INTERVAL_MS = 180'000.0;
constexpr double LEVEL_GROWTH = 0.3;
constexpr std::int64_t MIN_REWARD = 50;
constexpr std::int64_t MAX_REWARD = 150;
constexpr double DIAMOND_CHANCE = 0.3;
constexpr double BASE_CAPTURE_CHANCE = 0.15;
constexpr double CAPTURE_CHANCE_PER_LEVEL = 0.01;
// The sentences in gain_experience spell out the 10, so a change here needs new wording there.
constexpr std::int64_t XP_PER_WIN = 10;
// Used for the progress shown to the player; the threshold that raises the level is the constant
// of the same name in combat.cpp, and the two must agree.
constexpr std::int64_t XP_PER_LEVEL = 100;

// What the player's attack came to. A fight that ends before any damage is weighed (no spell to
// cast, a miss) has `landed` false and `text` as its whole text.
struct Attack {
    bool landed = false;
    std::int64_t damage = 0;
    std::string text;
};

// A floor or combat level below 1 in a damaged or old save would turn the reward into a loss.
std::int64_t current_floor() {
    const Json* dungeon = find_map(game_state, "dungeon");
    return std::max<std::int64_t>(1, dungeon ? read_int(*dungeon, "current_floor", 1) : 1);
}

std::int64_t combat_level() {
    return std::max<std::int64_t>(1, get_int("combat_level", 1));
}

// Returns a reference into game_state, after replacing a missing or unreadable dungeon with an
// empty map so that resources can be written.
Json& dungeon_record() {
    if (!find_map(game_state, "dungeon")) {
        game_state["dungeon"] = Json::object();
    }
    return game_state["dungeon"];
}

Json starting_resources() {
    Json resources = Json::object();
    for (std::string_view name : DUNGEON_STARTING_RESOURCES) {
        resources[std::string(name)] = 0;
    }
    return resources;
}

void add_dungeon_resource(std::string_view resource, std::int64_t amount) {
    Json& dungeon = dungeon_record();
    if (!find_map(dungeon, "resources")) {
        dungeon["resources"] = starting_resources();
    }
    Json& resources = dungeon["resources"];
    const std::string key(resource);
    // A resource outside the starting list begins at 0 and is added to the map by this assignment.
    resources[key] = saturating_add(read_int(resources, key, 0), amount);
}

std::string fight_opening(const Monster& monster) {
    return monster.name + " (HP: " + std::to_string(monster.hp) + ")! ";
}

std::string weapon_phrase(const combat::DungeonDamage& hit) {
    // Exact comparison works because the multipliers are passed on unchanged from the tables, and
    // 2.0 and 0.5 are exact in binary. Values such as 1.5 or 0.8 get the plain sentence.
    if (hit.advantage == 2.0) {
        return "Using " + hit.selected_weapon + ", super effective! ";
    }
    if (hit.advantage == 0.5) {
        return "Using " + hit.selected_weapon + ", not very effective. ";
    }
    return "Using " + hit.selected_weapon + ". ";
}

Attack weapon_attack(const Monster& monster) {
    const combat::DungeonDamage hit = combat::calculate_dungeon_damage(monster.element);
    std::string text = "Fighting " + fight_opening(monster) + weapon_phrase(hit) + "You deal " +
                       std::to_string(hit.total_damage) + " damage! ";
    // Spoken before the outcome is settled; the same text also opens the fight's result.
    speak_as_character(text, "narrator");
    return {true, hit.total_damage, text};
}

Attack spell_attack(const Monster& monster) {
    const Json* best = get_best_spell_for_combat(monster.element);
    if (!best) {
        return {false, 0, "You have no spells to fight with! Learn some spells first."};
    }
    // A copy: the pointer is into the record, which the fight goes on to change.
    const Json spell = *best;
    auto roll = announce_spell_combat(spell, monster.name, monster.element, "dungeon");
    // An empty roll, which a `combat_type` of weapon user gives, ends the fight with the same text
    // as a miss.
    if (!roll || !roll->hit) {
        return {false, 0, "Your spell missed " + monster.name + "! The monster escapes."};
    }
    return {true, roll->damage,
            "Your " + read_text(spell, "name", "Unknown Spell") + " spell deals " +
                std::to_string(roll->damage) + " damage to " + fight_opening(monster)};
}

std::string pay_bubbles() {
    const std::int64_t drawn = random_int(MIN_REWARD, MAX_REWARD);
    const double multiplier = std::max(1.0, combat::get_combat_multiplier());
    const std::int64_t reward =
        to_whole(static_cast<double>(saturating_mul(drawn, current_floor())) * multiplier);
    add_bubbles(reward);
    return "Gained " + std::to_string(reward) + " bubbles! ";
}

std::string find_diamonds() {
    if (!random_chance(DIAMOND_CHANCE)) {
        return "";
    }
    const std::int64_t diamonds = random_int(1, 3);
    add_to_int("diamonds", diamonds);
    return "Found " + std::to_string(diamonds) + " diamonds! ";
}

std::string gather_resources(const Monster& monster) {
    std::string text;
    for (const ResourceAmount& each : monster.resources) {
        add_dungeon_resource(each.resource, each.amount);
        text += "Gained " + std::to_string(each.amount) + " " + std::string(each.resource) + "! ";
    }
    return text;
}

// Drawn with the combat level before this fight's experience.
std::string try_capture(const Monster& monster) {
    // Level 5 gives 0.15 + 5 x 0.01 = 0.20. The sum has no cap and reaches 1.0 at level 85.
    const double chance =
        BASE_CAPTURE_CHANCE + static_cast<double>(combat_level()) * CAPTURE_CHANCE_PER_LEVEL;
    if (!random_chance(chance)) {
        return "";
    }
    capture_monster(monster);
    return "Captured the " + monster.name + "! It will guard your palace and generate resources! ";
}

std::string gain_experience() {
    const bool levelled = combat::gain_combat_xp(XP_PER_WIN);
    // Read after the award, so the text names the new level when one was gained.
    const std::int64_t level = get_int("combat_level", 1);
    if (levelled) {
        return "Gained 10 combat XP and leveled up! Combat level: " + std::to_string(level) + ". ";
    }
    return "Gained 10 combat XP. Combat level: " + std::to_string(level) + " (" +
           std::to_string(get_int("combat_xp", 0)) + "/" +
           std::to_string(saturating_mul(level, XP_PER_LEVEL)) + " XP). ";
}

// Experience must come last: the bubble multiplier and the capture chance both read
// `combat_level`, which gain_experience may raise.
std::string win(const Monster& monster) {
    std::string text = "Defeated " + monster.name + "! ";
    text += pay_bubbles();
    text += find_diamonds();
    text += gather_resources(monster);
    text += try_capture(monster);
    text += gain_experience();
    return text;
}

std::string escape(const Monster& monster, std::int64_t damage) {
    return "The monster had " + std::to_string(monster.hp) + " HP but you only dealt " +
           std::to_string(damage) +
           " damage. It escaped! Upgrade your bubble gun and pets to get stronger.";
}

}  // namespace

void initialize_dungeon() {
    // A dungeon stored as something other than a map holds nothing the game can read.
    if (find_map(game_state, "dungeon")) {
        return;
    }
    // `current_floor` is not stored here; its absence is read as floor 1. A last combat time of 0
    // means the first fight is due as soon as now_ms has reached the interval.
    game_state["dungeon"] = {
        {"in_dungeon", false}, {"resources", starting_resources()}, {"last_combat_time", 0}};
}

// The mean of the average pet level and the bubble gun's level, truncated. Pets at 3 and 4 with a
// gun at 6 give (3.5 + 6) / 2 = 4.75, so 4; without pets their part counts as 1.
std::int64_t dungeon_player_level() {
    double pet_level = 1.0;
    const Json* pets = find_map(game_state, "pets");
    if (pets && !pets->empty()) {
        double total = 0.0;
        for (const auto& [name, pet] : pets->items()) {
            total += static_cast<double>(read_int(pet, "level", 1));
        }
        pet_level = total / static_cast<double>(pets->size());
    }
    return to_whole((pet_level + static_cast<double>(bubble_gun_level())) / 2.0);
}

std::string get_monster_for_level(std::int64_t player_level) {
    std::size_t tier = 0;
    // A level equal to a tier's top stays in that tier. Levels above the last top end one index
    // past the list of tops, so DUNGEON_TIERS needs one more row than DUNGEON_TIER_TOP_LEVELS.
    while (tier < std::size(DUNGEON_TIER_TOP_LEVELS) &&
           player_level > DUNGEON_TIER_TOP_LEVELS[tier]) {
        ++tier;
    }
    const auto& monsters = DUNGEON_TIERS[tier];
    return std::string(monsters[random_index(monsters.size())].name);
}

std::optional<Monster> calculate_monster_stats(std::string_view monster_name,
                                               std::int64_t player_level) {
    const DungeonMonster* row = find_dungeon_monster(monster_name);
    if (!row) {
        return std::nullopt;
    }
    // Level 1 keeps the base values; level 6 gives 1 + 5 x 0.3 = 2.5, so a base of 50 HP becomes
    // 125.
    const double growth = 1.0 + static_cast<double>(player_level - 1) * LEVEL_GROWTH;
    return Monster{std::string(row->name), to_whole(static_cast<double>(row->base_hp) * growth),
                   to_whole(static_cast<double>(row->base_damage) * growth),
                   std::string(row->element), row->resources};
}

Monster encounter_monster() {
    const std::int64_t level = dungeon_player_level();
    // The dereference needs a name that find_dungeon_monster knows, so a monster added to
    // DUNGEON_TIERS must be found there too.
    Monster monster = *calculate_monster_stats(get_monster_for_level(level), level);
    debug_log("Monster encounter: " + monster.name + " with " + std::to_string(monster.hp) + " HP");
    return monster;
}

DungeonFight fight_monster(const Monster& monster) {
    const Attack attack = is_spellcaster() ? spell_attack(monster) : weapon_attack(monster);
    // Leaves without rewards and before the save below; check_dungeon_combat saves after the fight
    // in either case.
    if (!attack.landed) {
        return {false, attack.text};
    }
    const bool victory = attack.damage >= monster.hp;
    std::string text = attack.text + (victory ? win(monster) : escape(monster, attack.damage));
    auto_save();
    return {victory, text};
}

void capture_monster(const Monster& monster) {
    const Json* palace = find_map(game_state, "palace");
    const Json* guards = palace ? find_map(*palace, "guards") : nullptr;
    // Must be settled before the guard is added, because afterwards even a first capture has an
    // entry.
    const bool first_of_its_kind = !guards || !find_map(*guards, monster.name);
    add_palace_guards(monster.name, 1);
    // A captured monster produces from its capture on, not from the next collection.
    Json& entry = game_state["palace"]["guards"][monster.name];
    // Later captures of the same kind leave the time alone, so what the earlier guards have built
    // up since the last collection is not reset.
    if (first_of_its_kind) {
        entry["lastCollection"] = now_ms();
    }
    debug_log("Captured " + monster.name + ", now have " + std::to_string(read_guard_count(entry)));
}

std::optional<std::string> check_dungeon_combat() {
    const Json* dungeon = find_map(game_state, "dungeon");
    if (!dungeon || !read_bool(*dungeon, "in_dungeon", false)) {
        return std::nullopt;
    }
    const double now = now_ms();
    const double difference = now - read_number(*dungeon, "last_combat_time", 0.0);
    debug_log("Dungeon combat check - time diff: " + Json(difference).dump());
    // A difference of exactly 180000 already starts a fight; a missing last time is read as 0.
    if (difference < COMBAT_INTERVAL_MS) {
        return std::nullopt;
    }
    debug_log("Dungeon combat triggered!");
    // Stamped before the fight, so the wait starts again whatever the outcome, a missed spell
    // included.
    game_state["dungeon"]["last_combat_time"] = now;
    const DungeonFight fight = fight_monster(encounter_monster());
    // Stores the new combat time even when fight_monster returned early without saving.
    auto_save();
    return fight.text;
}

}  // namespace glimmerfen
