/*
 * Moves the player in and out of the library and puts together the status text. Entering marks the
 * player as inside, changes the music, speaks the welcome and, for a spellcaster with no lesson
 * running, has auto_learn_spells pick one; leaving undoes this and drops the lesson. The status is
 * more than a read: it first lets check_spell_learning finish a due training, which can change the
 * learned spells and start another lesson, and then builds its lines from the result.
 */
#include "rules/library/library_visits.h"

#include <vector>

#include "rules/library/classes.h"
#include "rules/library/library_record.h"
#include "rules/library/library_upgrades.h"
#include "rules/library/spell_learning.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/text/time_format.h"

namespace glimmerfen {

namespace {

std::string welcome_text(std::int64_t level) {
    std::string text =
        "Welcome to the Library! This is a level " + std::to_string(level) + " library.";
    // Level 1 has no gain to speak of: its factor is 0.9^0, which is 1.
    if (level > 1) {
        text += " Spell learning is " + time_reduction_text(level) + " faster here.";
    }
    return text + " Spells will be learned automatically while you stay here.";
}

std::string class_name() {
    std::string key = get_text("player_class", "weapon_user");
    const ClassInfo* info = find_class(key);
    return info ? std::string(info->name) : key;
}

// Points into game_state, so fetch it again after anything that may add a spell or replace the
// list. A missing entry and one that is not an array both give nullptr.
const Json* learned_spells() {
    auto it = game_state.find("learned_spells");
    return it != game_state.end() && it->is_array() ? &*it : nullptr;
}

std::string spells_line(const Json& learned) {
    std::string line = "Spells: ";
    bool first = true;
    for (const Json& spell : learned) {
        line += (first ? "" : ", ") + read_text(spell, "name", "") + " (" +
                read_text(spell, "rarity", "") + ")";
        first = false;
    }
    return line;
}

// The running training and its time left, so that the status says when the lesson ends.
std::optional<std::string> training_line() {
    auto training = spell_in_training();
    auto left = training_seconds_left();
    if (!training || !left) {
        return std::nullopt;
    }
    std::string name = read_text(*training, "name", "");
    // Only start_spell_upgrade sets these two fields; a lesson for a new spell lacks them and so
    // reads as "Learning".
    std::string what = read_bool(*training, "upgrading", false)
                           ? "Upgrading " + name + " to level " +
                                 std::to_string(read_int(*training, "target_upgrade", 1))
                           : "Learning " + name;
    return what + ": " + library::format_time_remaining(*left) + " remaining";
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

void enter_library() {
    trace_library("Entering the library");
    initialize_library();
    // Set before auto_learn_spells runs below, since that starts nothing while is_in_library() is
    // false.
    game_state["library"]["in_library"] = true;
    play_music(LIBRARY_MUSIC);
    speak_as_character(welcome_text(library_level()), "narrator");
    if (is_spellcaster_class(get_text("player_class", "weapon_user")) && !spell_in_training()) {
        if (auto started = auto_learn_spells()) {
            speak_as_character(*started, "narrator");
        }
    }
}

void leave_library() {
    if (!is_in_library()) {
        return;
    }
    trace_library("Leaving the library");
    // Comes before the farewell, so that the lost lesson is spoken first.
    if (spell_in_training()) {
        cancel_spell_learning();
    }
    game_state["library"]["in_library"] = false;
    stop_music();
    speak_as_character("You leave the library and return to the main area.", "narrator");
}

std::string get_library_status() {
    if (!is_in_library()) {
        return "You are not in the library.";
    }
    // First, so that a training finished now already counts among the learned spells below.
    auto finished = check_spell_learning();
    std::int64_t level = library_level();
    std::vector<std::string> lines{"Library Level: " + std::to_string(level)};
    if (level > 1) {
        lines.push_back("Spell Learning Speed: +" + time_reduction_text(level));
    }
    lines.push_back("Class: " + class_name());
    // Taken only after check_spell_learning, which may create or grow the list and leave an
    // earlier pointer dangling.
    const Json* learned = learned_spells();
    std::size_t count = learned ? learned->size() : 0;
    lines.push_back("Learned Spells: " + std::to_string(count));
    if (std::int64_t artifacts = held_upgrade_artifact_count(); artifacts > 0) {
        lines.push_back("Upgrade Artifacts: " + std::to_string(artifacts) +
                        " (Power: " + std::to_string(held_upgrade_power()) + ")");
    }
    // A count above 0 also proves that the pointer is not null.
    if (count > 0) {
        lines.push_back(spells_line(*learned));
    }
    // Both lines below can appear together, because finishing one training starts the next: a mage
    // may read "Learned Fireball!" and under it "Learning Meteor" with its time left.
    if (finished) {
        lines.push_back(*finished);
    }
    if (auto training = training_line()) {
        lines.push_back(*training);
    }
    return join_lines(lines);
}

}  // namespace glimmerfen
