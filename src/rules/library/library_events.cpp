/*
 * Runs one pass of what can happen in the library and gathers the texts. The steps come in a fixed
 * order: upgrade, training, artifact, duel, next training. A finished training ends the pass
 * early, so the later steps wait for another call. The pass and the test for important events both
 * recognise texts by the words in them, so rewording an event elsewhere can change what happens
 * here.
 */
#include "rules/library/library_events.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "rules/library/artifacts.h"
#include "rules/library/library_duel.h"
#include "rules/library/library_record.h"
#include "rules/library/library_upgrades.h"
#include "rules/library/spell_learning.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"

namespace glimmerfen {

namespace {

constexpr double UPGRADE_PROGRESS_CHANCE = 0.3;
constexpr double BASE_ARTIFACT_CHANCE = 0.1;
constexpr double ARTIFACT_CHANCE_PER_ENHANCER_LEVEL = 0.05;
constexpr double SECONDS_BETWEEN_DUELS = 600.0;

// Entries must be lower case, because contains_any lowers the text but not the words.
constexpr std::string_view IMPORTANT_WORDS[] = {"learned", "upgraded", "victory",
                                                "defeat",  "combat",   "spell"};
// How the pass tells a new spell from a finished upgrade.
constexpr std::string_view NEW_SPELL_WORDS[] = {"complete", "learned"};

std::string lower_case(std::string_view text) {
    std::string lower(text);
    // The unsigned char matters: std::tolower is undefined for a negative char value.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
    std::string lower = lower_case(text);
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

bool has_learned_spells() {
    auto it = game_state.find("learned_spells");
    return it != game_state.end() && it->is_array() && !it->empty();
}

// Unlimited above 1: a high quest enhancer level makes every pass roll for the artifact.
double artifact_chance() {
    // Level 4 gives 0.1 + 4 x 0.05 = 0.3. find_artifact then rolls its own 0.3, so passing here
    // does not yet mean a find.
    return BASE_ARTIFACT_CHANCE + ARTIFACT_CHANCE_PER_ENHANCER_LEVEL *
                                      static_cast<double>(get_int("quest_enhancer_level", 0));
}

// The time is set before the duel, so a lost duel waits ten minutes as well.
std::optional<std::string> duel_if_due() {
    double now = now_seconds();
    // The record is dereferenced unchecked, so the caller must have made sure that the player is
    // inside. A missing time reads as 0.
    double last = read_number(*library_record(), "last_combat_time", 0.0);
    if (now - last < SECONDS_BETWEEN_DUELS) {
        return std::nullopt;
    }
    game_state["library"]["last_combat_time"] = now;
    auto result = library_combat_encounter();
    if (result && result->find("Victory") != std::string::npos) {
        return result;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> auto_library_events() {
    if (!is_in_library()) {
        return std::nullopt;
    }
    std::vector<std::string> events;
    // The check runs on every pass and completes an upgrade that is due; the roll after it decides
    // only whether progress is reported.
    auto upgrade = check_library_upgrade();
    if (upgrade.state == LibraryUpgradeCheck::State::running &&
        random_chance(UPGRADE_PROGRESS_CHANCE)) {
        events.push_back(upgrade.text);
    }
    if (auto learned = check_spell_learning()) {
        if (contains_any(*learned, NEW_SPELL_WORDS)) {
            trace_library("Events pass ends with a new spell: " + *learned);
            // Returns a fresh list, so a progress text gathered above is dropped.
            return std::vector<std::string>{*learned};
        }
        events.push_back(*learned);
    }
    if (random_chance(artifact_chance())) {
        if (auto found = find_artifact()) {
            events.push_back(*found);
        }
    }
    // Tested before duel_if_due, so that a player without spells does not use up the ten-minute
    // wait.
    if (has_learned_spells()) {
        if (auto duel = duel_if_due()) {
            events.push_back(*duel);
        }
    }
    if (auto started = auto_learn_spells()) {
        events.push_back(*started);
    }
    if (events.empty()) {
        return std::nullopt;
    }
    return events;
}

bool is_important_library_event(std::string_view text) {
    // Matches parts of words in any case: "Victory! ..." counts as important, while "Found Orb of
    // Power (uncommon)!" does not.
    return contains_any(text, IMPORTANT_WORDS);
}

}  // namespace glimmerfen
