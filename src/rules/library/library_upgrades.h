#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerfen {

struct LibraryUpgradeRequirement {
    std::int64_t power = 0;    // upgrade power spent
    std::int64_t seconds = 0;  // build time
};

// What reaching a library level takes; nullopt for level 1 or below.
std::optional<LibraryUpgradeRequirement> get_library_upgrade_requirements(
    std::int64_t target_level);

// The spoken learning-speed gain of a library level: "10%" to "40%" for levels 2 to 5; above
// that the true gain, 1 - 0.9^(level - 1), in whole percent and never "100%".
std::string time_reduction_text(std::int64_t library_level);

// The held library-upgrade artifacts: how many, and their summed power (an artifact without an
// effect gives 1).
std::int64_t held_upgrade_artifact_count();
std::int64_t held_upgrade_power();

// Whether a library upgrade is being built now.
bool is_library_upgrading();

struct LibraryUpgradeStart {
    bool started = false;
    // "Library upgrade started! ...", "Need ... upgrade power." or "Library upgrade in
    // progress... {seconds} seconds remaining."
    std::string message;
};

// Spends artifacts in list order for the next level and starts its build period; changes nothing
// while an upgrade runs or when the power held is too little.
LibraryUpgradeStart start_library_upgrade();

struct LibraryUpgradeCheck {
    enum class State { idle, running, completed };
    State state = State::idle;
    // "Library upgrade in progress... {m}m {s}s remaining" while running; the spoken completion
    // once completed.
    std::string text;
};

// Completes a running upgrade whose time has come (and says so). An end time further away than
// the level's whole build time, left by a clock that was once wrong, is brought back to it.
LibraryUpgradeCheck check_library_upgrade();

struct LibraryUpgradePlan {
    std::int64_t levels = 0;
    std::int64_t final_level = 0;
    std::int64_t total_time = 0;      // seconds
    std::int64_t artifacts_used = 0;  // upgrade power
    std::string time_text;            // "6h 10m 0s"
};

struct BulkLibraryUpgrade {
    std::optional<LibraryUpgradePlan> plan;
    // Why there is no plan, when there is none.
    std::string message;
};

// How many levels (at most 49) the held upgrade power reaches, each paid in full.
BulkLibraryUpgrade bulk_library_upgrade();

}  // namespace glimmerfen
