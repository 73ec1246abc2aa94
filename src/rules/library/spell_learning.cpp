/*
 * Runs the player's spell training, one at a time, as a copy of the spell plus a start and an end
 * time in the library record. auto_learn_spells picks a new spell or, when none is left to learn,
 * an upgrade, and start_training stores it. No timer runs here: a training ends only when
 * check_spell_learning is called at or after its end time. That call writes the result into the
 * learned spells, clears the record, saves, and goes back to auto_learn_spells while the player is
 * inside.
 */
#include "rules/library/spell_learning.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "rules/library/library_record.h"
#include "rules/library/spells.h"
#include "rules/library/trainers.h"
#include "rules/seams/clock.h"
#include "rules/seams/random_source.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"
#include "rules/text/time_format.h"

namespace glimmerfen {

namespace {

constexpr double LEVEL_SPEED_FACTOR = 0.9;
constexpr double COMPLETION_PAUSE_SECONDS = 0.2;
// Multiplied by the level reached, so the gains grow: a Fireball of 60 damage goes to 70 at level
// 1, 90 at level 2 and 120 at level 3.
constexpr std::int64_t DAMAGE_PER_UPGRADE_LEVEL = 10;
// A learned spell is expected to carry its catalogue time; the shortest one stands in otherwise.
constexpr double FALLBACK_LEARN_TIME = 300.0;

std::string player_class() {
    return get_text("player_class", "weapon_user");
}

const Json* learned_spells() {
    auto it = game_state.find("learned_spells");
    return it != game_state.end() && it->is_array() ? &*it : nullptr;
}

// Gives an index and not a pointer, so that finish_upgrade can write to the entry through
// game_state. With two entries of one name the first is meant.
std::optional<std::size_t> first_learned_index(std::string_view name) {
    const Json* learned = learned_spells();
    if (!learned) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < learned->size(); ++i) {
        const Json& spell = (*learned)[i];
        if (spell.is_object() && read_text(spell, "name", "") == name) {
            return i;
        }
    }
    return std::nullopt;
}

bool is_learned(std::string_view name) {
    return first_learned_index(name).has_value();
}

bool teaches(const TrainerInfo& trainer, std::string_view spell_name) {
    return std::find(trainer.spells.begin(), trainer.spells.end(), spell_name) !=
           trainer.spells.end();
}

// Overwrites whatever training the record holds, so callers make sure that none is running. The
// clock is read once, which keeps start and end exactly the duration apart.
void start_training(Json training, double duration) {
    double now = now_seconds();
    game_state["library"]["learning_spell"] = std::move(training);
    game_state["library"]["learning_start_time"] = now;
    game_state["library"]["learning_end_time"] = now + duration;
}

// The fields stay in the record as null; spell_in_training takes anything but an object as no
// training.
void clear_training() {
    game_state["library"]["learning_spell"] = nullptr;
    game_state["library"]["learning_start_time"] = nullptr;
    game_state["library"]["learning_end_time"] = nullptr;
}

// Skips a legendary spell that is still locked and looks further down the list. The result points
// into the constant catalogue, so it stays valid when game_state changes. With nullptr the caller
// turns to upgrades.
const SpellInfo* next_spell_to_learn() {
    for (const SpellInfo& spell : spells_of_class(player_class())) {
        if (!is_learned(spell.name) && is_spell_available(spell)) {
            return &spell;
        }
    }
    return nullptr;
}

// The class's tables name exactly one trainer for every spell, so no trainer is drawn here.
std::string start_learning(const SpellInfo& spell) {
    double duration =
        spell_learning_duration(static_cast<double>(spell.learn_time), library_level());
    start_training(spell_to_json(spell), duration);
    const TrainerInfo* trainer = find_trainer_for_spell(player_class(), spell.name);
    std::string trainer_name = trainer ? std::string(trainer->name) : "";
    trace_library("Started learning " + std::string(spell.name) + " for " +
                  std::to_string(duration) + " seconds");
    // Without a trainer the lesson still runs, but nobody speaks and the returned text has an
    // empty name.
    if (trainer) {
        speak_as_character("I am " + trainer_name + ". I will teach you " +
                               std::string(spell.name) + ", a " + std::string(spell.rarity) + " " +
                               std::string(spell.element) + " spell. This will take " +
                               library::format_time_remaining(duration) + " to master.",
                           std::string(trainer->voice));
    }
    return "Learning " + std::string(spell.name) + " with " + trainer_name + "...";
}

// The learned spell with the lowest upgrade level that the trainer teaches; the first learned
// wins a tie. Points into game_state: copy it before the record changes.
const Json* lowest_upgradeable_spell(const TrainerInfo& trainer) {
    const Json* chosen = nullptr;
    std::int64_t lowest = 0;
    // Dereferenced unchecked: start_spell_upgrade has already made sure that the list exists.
    for (const Json& spell : *learned_spells()) {
        if (!spell.is_object() || !teaches(trainer, read_text(spell, "name", ""))) {
            continue;
        }
        std::int64_t level = read_int(spell, "upgrade_level", 0);
        if (!chosen || level < lowest) {
            chosen = &spell;
            lowest = level;
        }
    }
    return chosen;
}

// Works from the training copy, whose target level and damage were fixed at the start, and writes
// the outcome to the learned entry of the same name.
std::optional<std::string> finish_upgrade(const Json& training) {
    std::string name = read_text(training, "name", "");
    std::int64_t level = read_int(training, "target_upgrade", 1);
    // The damage held when the training began: a duel gain made during the training is lost.
    std::int64_t damage = saturating_add(read_int(training, "damage", 0),
                                         saturating_mul(DAMAGE_PER_UPGRADE_LEVEL, level));
    auto index = first_learned_index(name);
    if (!index) {
        // A class change during the training took the spell away; the training just ends.
        trace_library("Upgrade of " + name + " finished for a spell no longer learned");
        return std::nullopt;
    }
    Json& spell = game_state["learned_spells"][*index];
    // Just these two fields are written back, so the "upgrading" and "target_upgrade" marks stay
    // in the training copy and never reach the learned spell.
    spell["upgrade_level"] = level;
    spell["damage"] = damage;
    std::string level_text = std::to_string(level);
    speak_as_character("Excellent! Your " + name + " has been upgraded to level " + level_text +
                           "! Damage increased to " + std::to_string(damage) + ".",
                       "narrator");
    return "Upgraded " + name + " to level " + level_text + "!";
}

std::string finish_new_spell(const Json& training) {
    // A missing list, or a value that is not an array, is replaced by an empty array before the
    // spell is appended.
    if (!learned_spells()) {
        game_state["learned_spells"] = Json::array();
    }
    Json spell = training;
    // The catalogue copy has no upgrade level; 0 makes the first upgrade aim at level 1.
    spell["upgrade_level"] = 0;
    game_state["learned_spells"].push_back(std::move(spell));
    std::string name = read_text(training, "name", "");
    trace_library("Added " + name + " to the learned spells");
    speak_as_character("Congratulations! You have learned " + name + "! This " +
                           read_text(training, "rarity", "") + " " +
                           read_text(training, "element", "") + " spell deals " +
                           std::to_string(read_int(training, "damage", 0)) + " damage.",
                       "narrator");
    return "Learned " + name + "!";
}

}  // namespace

// At library level 1 the time is unchanged; at level 3 a 300 second spell takes 300 x 0.81 = 243
// seconds.
double spell_learning_duration(double learn_time, std::int64_t library_level) {
    return learn_time * std::pow(LEVEL_SPEED_FACTOR, static_cast<double>(library_level - 1));
}

// Takes the level the spell has now, not the one it is going to. At library level 1 a 300 second
// spell needs 300 seconds for its first upgrade, 600 for the second and 1200 for the third.
double spell_upgrade_duration(double learn_time, std::int64_t upgrade_level,
                              std::int64_t library_level) {
    return spell_learning_duration(learn_time, library_level) *
           std::pow(2.0, static_cast<double>(upgrade_level));
}

std::optional<std::string> auto_learn_spells() {
    trace_library("auto_learn_spells called");
    if (!is_in_library() || player_class() == "weapon_user") {
        trace_library("Not learning: outside the library or not a spellcaster");
        return std::nullopt;
    }
    // This path cannot loop: check_spell_learning clears the record before it calls back here, so
    // the inner call finds no training and goes on to start one.
    if (spell_in_training()) {
        return check_spell_learning();
    }
    if (const SpellInfo* spell = next_spell_to_learn()) {
        return start_learning(*spell);
    }
    trace_library("Every available spell is learned; trying an upgrade");
    return start_spell_upgrade();
}

std::optional<std::string> start_spell_upgrade() {
    const Json* learned = learned_spells();
    auto trainers = trainers_of_class(player_class());
    // An empty trainer list, as a class that casts no spells has, must stop here, before an index
    // is drawn from it.
    if (!learned || learned->empty() || trainers.empty()) {
        return std::nullopt;
    }
    // The trainer is drawn before the learned spells are looked at, so the draw may land on one
    // who teaches none of them. Nothing starts then, and a later call draws afresh.
    const TrainerInfo& trainer = trainers[random_index(trainers.size())];
    const Json* chosen = lowest_upgradeable_spell(trainer);
    if (!chosen) {
        trace_library(std::string(trainer.name) + " teaches none of the learned spells");
        return std::nullopt;
    }
    // A copy, so the marks added below do not touch the learned spell itself, and cancelling
    // leaves that spell as it was.
    Json training = *chosen;
    std::int64_t level = read_int(training, "upgrade_level", 0);
    std::int64_t target = saturating_add(level, 1);
    training["upgrading"] = true;
    training["target_upgrade"] = target;
    double duration = spell_upgrade_duration(
        read_number(training, "learn_time", FALLBACK_LEARN_TIME), level, library_level());
    // Read now, because the training is moved away on the next line.
    std::string name = read_text(training, "name", "");
    start_training(std::move(training), duration);
    std::string target_text = std::to_string(target);
    speak_as_character("I am " + std::string(trainer.name) + ". Let me enhance your " + name +
                           " to level " + target_text + ". This advanced training will take " +
                           library::format_time_remaining(duration) + ".",
                       std::string(trainer.voice));
    return "Upgrading " + name + " to level " + target_text;
}

std::optional<std::string> check_spell_learning() {
    std::optional<Json> training = spell_in_training();
    // The record can be dereferenced here because a training was just found in it. A missing end
    // time reads as 0 and makes the training due.
    if (!training || now_seconds() < read_number(*library_record(), "learning_end_time", 0.0)) {
        return std::nullopt;
    }
    // An upgrade whose spell is gone yields nullopt, yet the steps below still run, so the record
    // is freed and the next training can start.
    auto result = read_bool(*training, "upgrading", false) ? finish_upgrade(*training)
                                                           : finish_new_spell(*training);
    // Must come before auto_learn_spells: with the finished training still in the record, that
    // call would come back here and finish it a second time.
    clear_training();
    pause(COMPLETION_PAUSE_SECONDS);
    save_game_state_to_cloud();
    if (is_in_library()) {
        // The start text is dropped on purpose of the return value, which reports the finished
        // training; the new one is announced by its trainer's speech.
        auto_learn_spells();
    }
    return result;
}

void cancel_spell_learning() {
    std::optional<Json> training = spell_in_training();
    if (!training) {
        return;
    }
    // The name can still be read after this, since the training held here is a copy.
    clear_training();
    speak_as_character("You stopped learning " + read_text(*training, "name", "") +
                           ". Your progress has been lost.",
                       "narrator");
}

std::optional<Json> spell_in_training() {
    const Json* record = library_record();
    if (!record) {
        return std::nullopt;
    }
    auto it = record->find("learning_spell");
    if (it == record->end() || !it->is_object()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<double> training_seconds_left() {
    if (!spell_in_training()) {
        return std::nullopt;
    }
    double left = read_number(*library_record(), "learning_end_time", 0.0) - now_seconds();
    // A training past its end time stays in the record until it is checked; the clamp shows it as
    // 0 and not as a negative time.
    return std::max(0.0, left);
}

}  // namespace glimmerfen
