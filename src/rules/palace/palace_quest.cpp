/*
 * Hands out palace quests, which are paid the moment they appear: there is nothing to accept or
 * complete. The check requires the player to be in the palace and the interval to have passed,
 * then stamps the clock, saves, and lets the quest be drawn, paid and spoken. Rewards go to the
 * palace's own resources, the player's diamonds and sometimes the palace's scroll list. An
 * exception ends the check with a log line and does not reach the caller.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "rules/palace/palace.h"
#include "rules/palace/palace_catalogue.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// Fifteen minutes in milliseconds.
constexpr double QUEST_INTERVAL_MS = 900'000.0;

Json& palace_record() {
    return game_state["palace"];
}

// The check relies on this running first: past it the palace record is known to exist, so
// palace_record() does not insert an empty one.
bool in_palace() {
    const Json* palace = find_map(game_state, "palace");
    return palace && read_bool(*palace, "in_palace", false);
}

void add_palace_resource(std::string_view resource, std::int64_t amount) {
    Json& palace = palace_record();
    if (!palace.contains("resources")) {
        palace["resources"] = Json::object();
    }
    Json& resources = palace["resources"];
    const std::string key(resource);
    resources[key] = saturating_add(read_int(resources, key, 0), amount);
}

// A scroll the palace already holds is no reward; "" then and when none was found.
std::string find_scroll(double scroll_chance) {
    // A failed chance uses one random draw; a success uses a second for the type, even when the
    // scroll turns out to be a duplicate.
    if (!random_chance(scroll_chance)) {
        return "";
    }
    const std::string scroll(SCROLL_TYPES[random_index(std::size(SCROLL_TYPES))]);
    Json& palace = palace_record();
    if (!palace.contains("scrolls")) {
        palace["scrolls"] = Json::array();
    }
    Json& scrolls = palace["scrolls"];
    if (std::find(scrolls.begin(), scrolls.end(), scroll) != scrolls.end()) {
        return "";
    }
    scrolls.push_back(scroll);
    return scroll;
}

// With enhancer level 2 the factor is 1 + 2 * 0.5 = 2, and 12 bubbles per second give difficulty
// floor(12 / 5) = 2. A template of 50 stone and 10 diamonds then pays 100 stone and 10 * 2 * 2 =
// 40 diamonds. Difficulty stays at 1 below 10 bubbles per second.
void give_palace_quest() {
    const PalaceQuestTemplate& quest =
        PALACE_QUEST_TEMPLATES[random_index(std::size(PALACE_QUEST_TEMPLATES))];
    const double enhancer = 1.0 + static_cast<double>(get_int("quest_enhancer_level", 0)) * 0.5;
    const double difficulty =
        std::max(1.0, std::floor(get_number("bubbles_per_second", 1.0) / 5.0));
    const std::int64_t amount = to_whole(static_cast<double>(quest.base_amount) * enhancer);
    const std::int64_t diamonds =
        to_whole(static_cast<double>(quest.base_diamonds) * difficulty * enhancer);
    add_palace_resource(quest.resource, amount);
    add_to_int("diamonds", diamonds);
    const std::string scroll = find_scroll(quest.scroll_chance);

    std::string text = std::string(quest.giver) + ": " + std::string(quest.text) + ". Gathered " +
                       std::to_string(amount) + " " + std::string(quest.resource) + " and " +
                       std::to_string(diamonds) + " diamonds!";
    if (!scroll.empty()) {
        text += " Found a " + scroll + "! You can now build this trap.";
    }
    speak_as_character(text, std::string(quest.voice));
    debug_log("Palace quest generated: " + text);
}

}  // namespace

void check_palace_quest() {
    try {
        if (!in_palace()) {
            return;
        }
        const double now = now_ms();
        const double last = read_number(palace_record(), "lastQuestTime", 0.0);
        const double diff = now - last;
        debug_log("Palace quest check - in palace: True, time diff: " + Json(diff).dump());
        if (last != 0.0 && diff < QUEST_INTERVAL_MS) {
            return;
        }
        palace_record()["lastQuestTime"] = now;
        // The clock is stored before the reward is handed out.
        auto_save();
        give_palace_quest();
    } catch (const std::exception& error) {
        debug_log(std::string("Palace quest error: ") + error.what());
    }
}

}  // namespace glimmerfen
