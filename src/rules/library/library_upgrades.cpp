/*
 * Spends kept upgrade artifacts to raise the library's level after a wait. start_library_upgrade
 * checks the held power, pays and stores the end time and target in the `library` record;
 * check_library_upgrade has to be called again later, and the first call at or after the end time
 * writes the new level. Nothing here runs by itself between the calls. bulk_library_upgrade only
 * works out how far the held power would reach and leaves the record alone. All of them take cost
 * and duration from get_library_upgrade_requirements.
 */
#include "rules/library/library_upgrades.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/library/library_record.h"
#include "rules/seams/clock.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

// Targets 2 to 20; above 20 every level adds 10 power and 600 seconds.
constexpr LibraryUpgradeRequirement REQUIREMENTS[] = {
    {3, 300},   {5, 600},   {8, 1200},  {12, 1800},  {16, 2400},  {20, 3000}, {25, 3600},
    {30, 4200}, {35, 4800}, {40, 5400}, {45, 6000},  {50, 6600},  {55, 7200}, {60, 7800},
    {65, 8400}, {70, 9000}, {75, 9600}, {80, 10200}, {85, 10800},
};
// The table is indexed by target level minus 2, so its 19 rows and these two bounds must change
// together.
constexpr std::int64_t FIRST_TABLE_LEVEL = 2;
constexpr std::int64_t LAST_TABLE_LEVEL = 20;
constexpr std::int64_t POWER_PER_LEVEL_ABOVE = 10;
constexpr std::int64_t SECONDS_PER_LEVEL_ABOVE = 600;

constexpr const char* TIME_REDUCTIONS[] = {"10%", "20%", "30%", "40%"};  // levels 2 to 5

// Bounds the planning loop however much power is held.
constexpr std::int64_t MAX_PLANNED_LEVELS = 49;

bool is_upgrade_artifact(const Json& artifact) {
    return artifact.is_object() && read_text(artifact, "type", "") == "library_upgrade";
}

std::int64_t artifact_power(const Json& artifact) {
    // An artifact stored without an effect counts as power 1.
    return read_int(artifact, "effect", 1);
}

const Json* held_artifacts() {
    auto it = game_state.find("artifacts");
    // Null when `artifacts` is missing or not a list; the counting functions then give 0.
    return it != game_state.end() && it->is_array() ? &*it : nullptr;
}

std::int64_t target_level_of_running_upgrade() {
    // A damaged record without its target still reaches the next level instead of losing the
    // level it has.
    return read_int(*library_record(), "target_level", saturating_add(library_level(), 1));
}

// An end time more than the level's whole build time away would never come; it is brought back
// so that the upgrade finishes at most that long from now.
double settled_upgrade_end_time() {
    // A missing end time reads as 0 and so counts as already past.
    double end = read_number(*library_record(), "upgrade_end_time", 0.0);
    auto requirement = get_library_upgrade_requirements(target_level_of_running_upgrade());
    double full = requirement ? static_cast<double>(requirement->seconds) : 0.0;
    double now = now_seconds();
    // For target level 2 the build time is 300 seconds, so an end 5000 seconds away becomes now +
    // 300.
    if (end - now > full) {
        trace_library("Upgrade end time " + std::to_string(end) + " lies beyond the build time; " +
                      "capped at " + std::to_string(now + full));
        end = now + full;
        // Stored, because a cap worked out afresh on each call would move along with the clock and
        // the upgrade would never finish.
        game_state["library"]["upgrade_end_time"] = end;
    }
    return end;
}

std::int64_t whole_seconds_left(double end) {
    // An end time already past gives 0, not a negative number.
    return std::max<std::int64_t>(0, to_whole(end - now_seconds()));
}

// Takes, in list order, each upgrade artifact whose power still fits the open need. Returns the
// names taken; the rest stay held in their order.
std::vector<std::string> spend_artifacts(std::int64_t need) {
    std::vector<std::string> names;
    Json kept = Json::array();
    // Dereferences the list unchecked. start_library_upgrade gets here only with at least 3 power
    // held, which a missing list cannot give.
    for (const Json& artifact : *held_artifacts()) {
        // With a need of 3 and powers 2, 2, 1 in the list, the first 2 is taken, the second is too
        // large for the 1 still open and is kept, and the last 1 is taken.
        if (need > 0 && is_upgrade_artifact(artifact) && artifact_power(artifact) <= need) {
            need -= artifact_power(artifact);
            names.push_back(read_text(artifact, "name", ""));
        } else {
            kept.push_back(artifact);
        }
    }
    // The list is replaced only after the loop, which is still reading the old one.
    game_state["artifacts"] = std::move(kept);
    return names;
}

std::string join(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

LibraryUpgradeCheck complete_upgrade() {
    // Must be read before `target_level` is cleared below; otherwise the fallback of current level
    // + 1 would be used.
    std::int64_t level = target_level_of_running_upgrade();
    Json& record = game_state["library"];
    record["level"] = level;
    // Clearing the flag makes the next check return early, so the completion is announced once.
    record["upgrading"] = false;
    record["upgrade_start_time"] = nullptr;
    record["upgrade_end_time"] = nullptr;
    record["target_level"] = nullptr;
    std::string text = "Library upgrade complete! Your library is now level " +
                       std::to_string(level) + ". Spell learning time reduced by " +
                       time_reduction_text(level) + "!";
    trace_library("Library upgrade complete: level " + std::to_string(level));
    speak_as_character(text, "narrator");
    return {LibraryUpgradeCheck::State::completed, text};
}

}  // namespace

std::optional<LibraryUpgradeRequirement> get_library_upgrade_requirements(
    std::int64_t target_level) {
    if (target_level < FIRST_TABLE_LEVEL) {
        // Level 1 is where a library begins and cannot be a target.
        return std::nullopt;
    }
    if (target_level <= LAST_TABLE_LEVEL) {
        return REQUIREMENTS[target_level - FIRST_TABLE_LEVEL];
    }
    const auto& last = REQUIREMENTS[LAST_TABLE_LEVEL - FIRST_TABLE_LEVEL];
    std::int64_t above = target_level - LAST_TABLE_LEVEL;
    // Level 21 is one above the table: 85 + 10 = 95 power and 10800 + 600 = 11400 seconds.
    // Saturation keeps extreme levels from overflowing.
    return LibraryUpgradeRequirement{
        saturating_add(last.power, saturating_mul(above, POWER_PER_LEVEL_ABOVE)),
        saturating_add(last.seconds, saturating_mul(above, SECONDS_PER_LEVEL_ABOVE))};
}

std::string time_reduction_text(std::int64_t library_level) {
    if (library_level < FIRST_TABLE_LEVEL) {
        return "0%";
    }
    if (library_level <= 5) {
        return TIME_REDUCTIONS[library_level - FIRST_TABLE_LEVEL];
    }
    // Each level past the first takes a tenth off what is left: level 6 gives 100 x (1 - 0.9^5) =
    // 40.95, shown as 41%.
    double gain = 100.0 * (1.0 - std::pow(0.9, static_cast<double>(library_level - 1)));
    // From level 52 the gain rounds to 100; the cap shows 99% because some learning time is left.
    return std::to_string(std::min<std::int64_t>(99, round_half_even(gain))) + "%";
}

std::int64_t held_upgrade_artifact_count() {
    const Json* artifacts = held_artifacts();
    // Counts pieces, not power: a Library Cornerstone is one here but adds 2 in
    // held_upgrade_power.
    return artifacts ? std::count_if(artifacts->begin(), artifacts->end(), is_upgrade_artifact) : 0;
}

std::int64_t held_upgrade_power() {
    std::int64_t power = 0;
    if (const Json* artifacts = held_artifacts()) {
        for (const Json& artifact : *artifacts) {
            if (is_upgrade_artifact(artifact)) {
                power = saturating_add(power, artifact_power(artifact));
            }
        }
    }
    return power;
}

bool is_library_upgrading() {
    const Json* record = library_record();
    return record && read_bool(*record, "upgrading", false);
}

LibraryUpgradeStart start_library_upgrade() {
    if (is_library_upgrading()) {
        // Asking during an upgrade can also shorten a stored end time that lies too far off. It
        // never completes the upgrade, so past the end it reports 0 seconds until
        // check_library_upgrade is called.
        return {false, "Library upgrade in progress... " +
                           std::to_string(whole_seconds_left(settled_upgrade_end_time())) +
                           " seconds remaining."};
    }
    std::int64_t next = saturating_add(library_level(), 1);
    auto requirement = get_library_upgrade_requirements(next);
    std::int64_t held = held_upgrade_power();
    // No requirement exists when the stored level is below 1, and the message then names 0. From
    // level 1 the next level needs 3 power.
    if (!requirement || held < requirement->power) {
        return {false, "Need " + std::to_string(requirement ? requirement->power : 0) +
                           " upgrade artifacts for level " + std::to_string(next) + ". You have " +
                           std::to_string(held) + " upgrade power."};
    }
    std::vector<std::string> spent = spend_artifacts(requirement->power);
    double now = now_seconds();
    Json& record = game_state["library"];
    record["upgrading"] = true;
    record["upgrade_start_time"] = now;
    record["upgrade_end_time"] = now + static_cast<double>(requirement->seconds);
    record["target_level"] = next;
    // Durations in the table and above it are multiples of 300 seconds, so the division loses
    // nothing: 300 gives 5.
    std::string minutes = std::to_string(requirement->seconds / 60);
    trace_library("Library upgrade to level " + std::to_string(next) + " started");
    speak_as_character("Library upgrade to level " + std::to_string(next) + " has begun using " +
                           join(spent) + "! This will take " + minutes + " minutes.",
                       "narrator");
    return {true, "Library upgrade started! Using " + std::to_string(spent.size()) +
                      " artifacts, " + minutes + " minutes remaining."};
}

LibraryUpgradeCheck check_library_upgrade() {
    if (!is_library_upgrading()) {
        return {};
    }
    double end = settled_upgrade_end_time();
    if (now_seconds() >= end) {
        return complete_upgrade();
    }
    std::int64_t left = whole_seconds_left(end);
    // 754 seconds left read as "12m 34s".
    return {LibraryUpgradeCheck::State::running, "Library upgrade in progress... " +
                                                     std::to_string(left / 60) + "m " +
                                                     std::to_string(left % 60) + "s remaining"};
}

BulkLibraryUpgrade bulk_library_upgrade() {
    if (held_upgrade_artifact_count() == 0) {
        return {std::nullopt, "No library upgrade artifacts available."};
    }
    std::int64_t held = held_upgrade_power();
    std::int64_t level = library_level();
    LibraryUpgradePlan plan;
    // From level 1 with 16 power the steps cost 3, 5 and 8, which uses all 16; the next 12 do not
    // fit. The plan is 3 levels, final level 4 and 300 + 600 + 1200 = 2100 seconds.
    for (std::int64_t step = 1; step <= MAX_PLANNED_LEVELS; ++step) {
        auto requirement = get_library_upgrade_requirements(saturating_add(level, step));
        // Stopping at the first step that does not fit is enough, since each level costs more than
        // the one before and levels cannot be skipped.
        if (!requirement || saturating_add(plan.artifacts_used, requirement->power) > held) {
            break;
        }
        plan.artifacts_used += requirement->power;
        plan.total_time = saturating_add(plan.total_time, requirement->seconds);
        ++plan.levels;
    }
    if (plan.levels == 0) {
        auto next = get_library_upgrade_requirements(saturating_add(level, 1));
        return {std::nullopt, "Need " + std::to_string(next ? next->power : 0) +
                                  " artifacts for next upgrade. You have " + std::to_string(held) +
                                  " upgrade power."};
    }
    plan.final_level = saturating_add(level, plan.levels);
    // The 2100 seconds above become "0h 35m 0s".
    plan.time_text = std::to_string(plan.total_time / 3600) + "h " +
                     std::to_string(plan.total_time % 3600 / 60) + "m " +
                     std::to_string(plan.total_time % 60) + "s";
    return {plan, ""};
}

}  // namespace glimmerfen
