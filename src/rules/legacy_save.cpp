/*
 * Brings an old save file into the game state in two stages. A file that cannot be read or parsed
 * is renamed out of the way, while a readable one is copied over the current state, rid of unknown
 * pets and given a fresh bubble rate. Standard exceptions from either stage are logged and turned
 * into a return value.
 */
#include "rules/legacy_save.h"

#include <fstream>
#include <sstream>
#include <string>

#include "rules/economy/bubble_rate.h"
#include "rules/economy/pets.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/paths.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// Failing to open, malformed JSON and a top level other than an object all end as exceptions,
// which the caller treats as an unreadable file.
Json read_legacy_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::stringstream content;
    content << file.rdbuf();
    Json loaded = Json::parse(content.str());
    if (!loaded.is_object()) {
        throw std::runtime_error("the legacy save is not a JSON object");
    }
    return loaded;
}

// Aside names already taken are never overwritten: each may be the only copy of an old game.
constexpr int MAX_ASIDE_NUMBER = 999;

bool path_taken(const std::filesystem::path& path) {
    std::error_code error;
    auto type = std::filesystem::symlink_status(path, error).type();
    // A name whose state cannot be read counts as taken.
    return type != std::filesystem::file_type::not_found;
}

// "<file>.unreadable", else the first free "<file>.unreadable.N".
std::optional<std::filesystem::path> free_aside_path(const std::filesystem::path& file) {
    auto aside = file;
    aside += ".unreadable";
    // Tries the plain name, then .1 to .999; when the last is taken too, number is 1000 and the
    // search gives up.
    for (int number = 1; path_taken(aside); ++number) {
        if (number > MAX_ASIDE_NUMBER) {
            return std::nullopt;
        }
        aside = file;
        aside += ".unreadable." + std::to_string(number);
    }
    return aside;
}

// Loaded keys replace those of the same name and the rest of the state stays, so values set
// earlier survive for keys the file lacks.
void apply_legacy_state(const Json& loaded) {
    for (auto& [key, value] : loaded.items()) {
        game_state[key] = value;
    }
    // Both keys must hold the same balance, and bubbles wins: a file with bubbles 120 and
    // bubble_count 90 ends with 120 in both.
    if (loaded.contains("bubbles")) {
        game_state["bubble_count"] = game_state["bubbles"];
    } else if (loaded.contains("bubble_count")) {
        game_state["bubbles"] = game_state["bubble_count"];
    }
    replace_damaged_records();
    cleanup_invalid_pets();
    trace_bubble_rate("LOAD: BPS before recalc: " +
                      format_grouped(get_number("bubbles_per_second", 0), 2));
    // Comes after the cleanup because the rate depends on the pets that are left; the rate stored
    // in the file is replaced.
    update_bubbles_per_second();
}

}  // namespace

// Returns the new path, or nullopt when no name is free or the rename fails.
std::optional<std::filesystem::path> set_aside_unreadable_legacy_save() {
    const auto path = legacy_save_path();
    auto aside = free_aside_path(path);
    std::error_code error;
    if (aside) {
        std::filesystem::rename(path, *aside, error);
    }
    if (!aside || error) {
        debug_log("Could not move the unreadable legacy save " + path.string() + " aside: " +
                  (aside ? error.message() : std::string("every aside name is taken")));
        return std::nullopt;
    }
    debug_log("Moved the unreadable legacy save to " + aside->string() +
              "; the saved game comes from the game service");
    return aside;
}

// Gives nullopt when there is no file, false when it could not be read or applied, and true once
// it is in the game state.
std::optional<bool> load_game_state() {
    const auto path = legacy_save_path();
    std::error_code error;
    // The error_code form reports failure without throwing, and a path that cannot be examined
    // counts as no file.
    if (!std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    Json loaded;
    try {
        loaded = read_legacy_file(path);
    } catch (const std::exception& failure) {
        debug_log(std::string("Error loading legacy save: ") + failure.what());
        // Left in place, the file would fail its upload at every start and keep saving off.
        set_aside_unreadable_legacy_save();
        return false;
    }
    // The file has parsed by now, so a failure from here on leaves it where it is.
    try {
        apply_legacy_state(loaded);
        return true;
    } catch (const std::exception& failure) {
        debug_log(std::string("Error loading legacy save: ") + failure.what());
        return false;
    }
}

}  // namespace glimmerfen
