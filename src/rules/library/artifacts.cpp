/*
 * Rolls for a find while the player is inside the library, draws one entry of the fixed table,
 * changes the game state by its effect and builds the texts for it. find_artifact drives the
 * sequence: apply_artifact makes the change and supplies the end of the spoken message, and
 * artifact_to_json shapes the record of an artifact that is kept. The cloud save comes last so
 * that it is asked for only once the change is in place.
 */
#include "rules/library/artifacts.h"

#include <cmath>
#include <iterator>

#include "rules/library/library_record.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr double FIND_CHANCE = 0.3;

std::string whole_text(double value) {
    return std::to_string(to_whole(value));
}

// Applies the artifact and returns the end of its spoken message.
std::string apply_artifact(const ArtifactInfo& artifact) {
    std::int64_t whole_effect = to_whole(artifact.effect);
    if (artifact.type == "damage") {
        add_to_int("spell_damage_bonus", whole_effect);
        return " Your spell damage increased by " + whole_text(artifact.effect) + "!";
    }
    if (artifact.type == "accuracy") {
        add_to_int("spell_accuracy_bonus", whole_effect);
        return " Your spell accuracy increased by " + whole_text(artifact.effect) + "%!";
    }
    if (artifact.type == "pet_boost") {
        // Uses the fractional effect, not the whole one: 0.1 is added as 0.1, and only the text
        // multiplies it by 100 to say 10%.
        game_state["pet_boost_bonus"] = get_number("pet_boost_bonus", 0.0) + artifact.effect;
        return " Your pet efficiency increased by " + whole_text(artifact.effect * 100.0) + "%!";
    }
    if (artifact.type == "bubble_boost") {
        add_bubbles(whole_effect);
        return " You gained " + whole_text(artifact.effect) + " bubbles!";
    }
    // Any type not matched above ends here, so a new type that acts at once needs its own branch.
    // The push relies on find_artifact having made `artifacts` a list.
    game_state["artifacts"].push_back(artifact_to_json(artifact));
    return " This can be used to upgrade the library.";
}

}  // namespace

Json artifact_to_json(const ArtifactInfo& artifact) {
    Json record = Json::object();
    record["name"] = std::string(artifact.name);
    record["type"] = std::string(artifact.type);
    // An effect of 1 equals its truncation and is stored as the integer 1; 0.1 does not and stays
    // a fraction.
    if (artifact.effect == std::trunc(artifact.effect)) {
        record["effect"] = to_whole(artifact.effect);
    } else {
        record["effect"] = artifact.effect;
    }
    record["rarity"] = std::string(artifact.rarity);
    record["funny_event"] = std::string(artifact.funny_event);
    return record;
}

std::optional<std::string> find_artifact() {
    // Outside the library the test stops before the chance is drawn.
    if (!is_in_library() || !random_chance(FIND_CHANCE)) {
        return std::nullopt;
    }
    const ArtifactInfo& artifact = ARTIFACTS[random_index(std::size(ARTIFACTS))];
    if (!game_state.contains("artifacts") || !game_state["artifacts"].is_array()) {
        game_state["artifacts"] = Json::array();
    }
    std::string message = std::string(artifact.funny_event) + " You found a " +
                          std::string(artifact.name) + "!" + apply_artifact(artifact);
    trace_library("Found artifact " + std::string(artifact.name));
    if (get_bool("announce_library_events", true)) {
        speak_as_character(message, "narrator");
    }
    save_game_state_to_cloud();
    return "Found " + std::string(artifact.name) + " (" + std::string(artifact.rarity) + ")!";
}

}  // namespace glimmerfen
