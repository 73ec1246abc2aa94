// The service's save reply, as the game reads it at login: the record turned into game-state form
// and merged into the live game, then turned back into a record and sent, as every save does.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "online/cloud_format.h"
#include "rules/economy/bubble_rate.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

[[noreturn]] void fail(const std::string& what, const Json& record) {
    std::fprintf(stderr, "%s\nrecord: %s\n", what.c_str(),
                 record.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::abort();
}

// Values the game itself keeps there (a whole number within 64 bits for a balance, a finite number
// for a rate or a time) must come back from a save unchanged, or every save quietly rewrites the
// player's game.
bool kept_by_the_game(const Json& value, bool whole) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
    }
    if (whole) {
        return value.is_number_integer();
    }
    return value.is_number() && std::isfinite(value.get<double>());
}

struct NumberKey {
    const char* key;
    bool whole;
};

constexpr NumberKey NUMBER_KEYS[] = {
    {"bubbles", true},
    {"bubble_count", true},
    {"rubies", true},
    {"weekly_bubbles", false},
    {"boost_multiplier", false},
    {"boost_end_time", false},
    {"bubbles_per_second", false},
};

void check_a_save_keeps_the_numbers(const Json& state, const Json& record) {
    Json read_back = convert_from_cloud_format(convert_to_cloud_format(state));
    for (const auto& [key, whole] : NUMBER_KEYS) {
        auto kept = state.find(key);
        if (kept == state.end() || !kept_by_the_game(*kept, whole)) {
            continue;
        }
        auto back = read_back.find(key);
        if (back == read_back.end() || !back->is_number() || *back != *kept) {
            fail(std::string("a save changes ") + key + " from " + kept->dump() + " to " +
                     (back == read_back.end() ? "nothing" : back->dump()),
                 record);
        }
    }
}

void merge_into_game(const Json& state) {
    game_state = Json::object();
    initialize_game_state();
    for (auto& [key, value] : state.items()) {
        game_state[key] = value;
    }
    if (state.contains("bubbles")) {
        game_state["bubble_count"] = game_state["bubbles"];
    }
    update_bubbles_per_second();
}

}  // namespace

}  // namespace glimmerfen

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("cloud_format", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen;
    std::string text = fuzz::as_text(data, size);
    parse_whole_number(text);
    parse_real_number(text);

    Json reply = Json::parse(text, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        return 0;
    }
    Json record = reply.value("gameState", Json::object());
    Json state = convert_from_cloud_format(record);
    check_a_save_keeps_the_numbers(state, record);
    fuzz::clear_scratch_folder();
    merge_into_game(state);
    Json body = {{"userId", "player@example.org"},
                 {"gameState", convert_to_cloud_format(game_state)}};
    body.dump();
    return 0;
}
