#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "rules/debug_log.h"
#include "rules/game_state.h"
#include "rules/number_format.h"
#include "rules/paths.h"
#include "rules/pets.h"

namespace glimmerfen {

namespace {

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

std::string joined(const std::vector<std::string>& names, const char* quote) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + std::string(quote) + name + quote;
    }
    return text;
}

}  // namespace

void cleanup_invalid_pets() {
    Json* pets = find_map(game_state, "pets");
    if (!pets) {
        return;
    }
    std::vector<std::string> removed;
    for (const auto& [name, pet] : pets->items()) {
        if (!find_base_pet(name)) {
            removed.push_back(name);
        }
    }
    if (removed.empty()) {
        return;
    }
    for (const auto& name : removed) {
        pets->erase(name);
    }
    debug_log("Removed invalid pets: [" + joined(removed, "'") + "]");
    std::cout << "Cleaned up invalid pets: " << joined(removed, "") << std::endl;
}

std::optional<bool> load_game_state() {
    const auto path = legacy_save_path();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    try {
        Json loaded = read_legacy_file(path);
        for (auto& [key, value] : loaded.items()) {
            game_state[key] = value;
        }
        if (loaded.contains("bubbles")) {
            game_state["bubble_count"] = game_state["bubbles"];
        } else if (loaded.contains("bubble_count")) {
            game_state["bubbles"] = game_state["bubble_count"];
        }
        cleanup_invalid_pets();
        append_trace_line(
            "bps_debug.log",
            "LOAD: BPS before recalc: " + format_grouped(get_number("bubbles_per_second", 0), 2));
        update_bubbles_per_second();
        return true;
    } catch (const std::exception& failure) {
        debug_log(std::string("Error loading legacy save: ") + failure.what());
        return false;
    }
}

}  // namespace glimmerfen
