// The legacy save bubble_progress.txt as the game reads it at start: over the defaults, with the
// rate recomputed from whatever the file holds. Whatever it holds, the two balance keys agree.
#include "fuzz_support.h"
#include "rules/legacy_save.h"
#include "rules/state/game_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("legacy_save", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen;
    fuzz::lay_data_file("bubble_progress.txt", fuzz::as_text(data, size));
    game_state = Json::object();
    initialize_game_state();
    load_game_state();
    if (game_state["bubbles"] != game_state["bubble_count"]) {
        fuzz::fail("the balance keys differ after loading: " + game_state["bubbles"].dump() +
                   " and " + game_state["bubble_count"].dump());
    }
    return 0;
}
