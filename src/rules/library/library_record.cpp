#include "rules/library/library_record.h"

#include <utility>
#include "rules/library/classes.h"

#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

Json new_library_record() {
    Json record = Json::object();
    record["in_library"] = false;
    record["level"] = 1;
    record["learning_spell"] = nullptr;
    record["learning_start_time"] = nullptr;
    record["learning_end_time"] = nullptr;
    return record;
}

}  // namespace

void initialize_library() {
    // A library that is not a map (a damaged save) could hold no training; a fresh one replaces it
    // so that every later reader finds the fields it expects.
    if (!find_map(game_state, "library")) {
        game_state["library"] = new_library_record();
    }
    game_state["library"]["in_library"] = false;
    if (!game_state.contains("player_class")) {
        game_state["player_class"] = std::string(DEFAULT_CLASS);
    }
    if (!game_state.contains("learned_spells")) {
        game_state["learned_spells"] = Json::array();
    }
}

const Json* library_record() {
    return find_map(std::as_const(game_state), "library");
}

std::int64_t library_level() {
    const Json* record = library_record();
    return record ? read_int(*record, "level", 1) : 1;
}

bool is_in_library() {
    const Json* record = library_record();
    return record && read_bool(*record, "in_library", false);
}

}  // namespace glimmerfen
