/*
 * Runs the village quests, one at a time, through game_state["current_quest"]. generate_quest
 * stores a record there once the wait is over and has the giver speak it; check_quest_completion
 * then adds each payout to its progress and, at the target, pays the diamonds and closes it.
 * Giving and finishing both stamp last_quest_time, so the wait runs from whichever came last.
 */
#include "rules/open_world/village_quests.h"

#include <algorithm>
#include <string>

#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

constexpr double QUEST_INTERVAL_MS = 600'000.0;

bool quest_open() {
    // A finished quest leaves null under the key, which is not a map and so counts as no open
    // quest.
    return find_map(game_state, "current_quest") != nullptr;
}

// Diamonds a reward is worth with the quest enhancer's level as it is now.
std::int64_t enhanced_reward(std::int64_t reward) {
    // Each level adds a fifth and the fraction is dropped: a reward of 7 at level 1 is 8.4, paid
    // as 8.
    double factor = 1.0 + static_cast<double>(get_int("quest_enhancer_level", 0)) * 0.2;
    return to_whole(static_cast<double>(reward) * factor);
}

// The finder pays a bonus on a draw of 1..100 at most its level; " Treasure finder bonus: ..."
std::string treasure_finder_bonus() {
    std::int64_t chance = get_int("treasure_chance", 0);
    // At level 0 no number is drawn at all; at 100 or above the bonus is certain.
    if (chance <= 0 || random_int(1, 100) > chance) {
        return "";
    }
    std::int64_t bonus = random_int(5, 15);
    add_to_int("diamonds", bonus);
    return " Treasure finder bonus: " + std::to_string(bonus) + " diamonds!";
}

}  // namespace

std::string describe_quest(std::string_view quest_type, std::int64_t target) {
    std::string description(quest_type);
    const std::string placeholder = "{amount}";
    auto at = description.find(placeholder);
    // Only the first placeholder is replaced, and a text without one is returned as it is.
    if (at != std::string::npos) {
        description.replace(at, placeholder.size(), format_thousands(target));
    }
    return description;
}

std::int64_t quest_difficulty(double bubbles_per_second) {
    // A rate of 12 gives 2; a rate of 4 truncates to 0 and is raised to 1, so targets and rewards
    // never become 0.
    return std::max<std::int64_t>(1, to_whole(bubbles_per_second / 5.0));
}

bool generate_quest() {
    double now = now_ms();
    if (quest_open() || now - get_number("last_quest_time", 0.0) < QUEST_INTERVAL_MS) {
        return false;
    }
    const QuestGiver& giver = QUEST_GIVERS[random_index(std::size(QUEST_GIVERS))];
    std::string_view text = QUEST_TYPES[random_index(std::size(QUEST_TYPES))];
    std::int64_t base_target = random_int(20, 100);
    std::int64_t base_reward = random_int(2, 8);

    // At 25 bubbles per second the difficulty is 5, so a base target of 40 becomes 200 and a base
    // reward of 4 becomes 20.
    std::int64_t difficulty = quest_difficulty(get_number("bubbles_per_second", 1.0));
    std::int64_t target = saturating_mul(base_target, difficulty);
    std::int64_t reward = saturating_mul(base_reward, difficulty);
    std::string description = describe_quest(text, target);
    // The reward is stored without the enhancer. It is applied once for the announcement and again
    // at completion, so a level bought in between raises the payout above the sum announced.
    game_state["current_quest"] = {
        {"giver", giver.name},
        {"giver_voice", giver.character},
        {"description", description},
        {"target", target},
        {"progress", 0},
        {"reward", reward},
        {"type", "pop"},
    };
    game_state["last_quest_time"] = now;

    std::string spoken = "New quest from " + std::string(giver.name) + ": " + description +
                         " Reward: " + format_thousands(enhanced_reward(reward)) + " diamonds!";
    speak_as_character(spoken, std::string(giver.character));
    debug_log("Generated quest: " + spoken);
    return true;
}

std::optional<Json> check_quest_completion(std::int64_t bubbles_added) {
    Json* quest = find_map(game_state, "current_quest");
    if (!quest) {
        return std::nullopt;
    }
    // Progress is saved before the target is tested, so partial payouts add up across calls. It is
    // not capped and can end above the target.
    std::int64_t progress = saturating_add(read_int(*quest, "progress", 0), bubbles_added);
    (*quest)["progress"] = progress;
    if (progress < read_int(*quest, "target", 0)) {
        return std::nullopt;
    }
    std::int64_t paid = enhanced_reward(read_int(*quest, "reward", 0));
    add_to_int("diamonds", paid);
    play_cash_sound();
    std::string spoken = "Quest complete! You earned " + std::to_string(paid) + " diamonds!" +
                         treasure_finder_bonus();
    speak_as_character(spoken, read_text(*quest, "giver_voice", "narrator"));

    Json finished = std::move(*quest);
    game_state["current_quest"] = nullptr;
    // Restarts the ten-minute wait from the moment of completion, however long the quest was open.
    game_state["last_quest_time"] = now_ms();
    debug_log("Quest completed: " + spoken);
    return finished;
}

}  // namespace glimmerfen
