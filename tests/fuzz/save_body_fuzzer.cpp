// The save route reads a body in one pass and falls back to the full parser for anything unusual.
// Whatever the one-pass reader accepts must be exactly what the full parser gives: the same
// player, the same stored text byte for byte, the same balances. A difference would store a
// record the game did not send.
#include "fuzz_support.h"
#include "http/http_json.h"
#include "routes/save_body.h"
#include "storage/save_versions.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("save_body", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen::service;
    httplib::Request request;
    request.body = glimmerfen::fuzz::as_text(data, size);
    auto quick = read_save_body(request.body);
    if (!quick) {
        return 0;
    }
    json body;
    try {
        body = parse_body(request);
        if (require_string(body, "userId") != quick->user_id) {
            glimmerfen::fuzz::fail("the one-pass reader named another player");
        }
        const auto& game_state = require_object(body, "gameState");
        if (game_state.dump(-1, ' ', false, json::error_handler_t::replace) != quick->game_state) {
            glimmerfen::fuzz::fail("the one-pass reader printed another record");
        }
        auto balances = balances_of(game_state);
        if (balances.bubbles != quick->balances.bubbles ||
            balances.diamonds != quick->balances.diamonds ||
            balances.rubies != quick->balances.rubies) {
            glimmerfen::fuzz::fail("the one-pass reader read other balances");
        }
    } catch (const http_error&) {
        glimmerfen::fuzz::fail("the one-pass reader accepted a body the full parser refuses");
    }
    return 0;
}
