/*
 * Holds the game record and gives typed access to it, passing each caller's fallback on to the
 * shared field readers. Additions saturate instead of overflowing.
 */
#include "rules/state/game_state.h"

#include "rules/support/whole_number.h"

namespace glimmerfen {

Json game_state = Json::object();

std::int64_t get_int(std::string_view key, std::int64_t fallback) {
    return read_int(game_state, key, fallback);
}

double get_number(std::string_view key, double fallback) {
    return read_number(game_state, key, fallback);
}

bool get_bool(std::string_view key, bool fallback) {
    return read_bool(game_state, key, fallback);
}

std::string get_text(std::string_view key, const std::string& fallback) {
    return read_text(game_state, key, fallback);
}

std::int64_t get_bubble_balance() {
    // Checked with contains first, because operator[] would insert a missing key. A numeric
    // bubble_count wins over bubbles: with 7 and 5 stored the balance is 7, and adding 3 writes 10
    // under both keys.
    if (game_state.contains("bubble_count") && game_state["bubble_count"].is_number()) {
        return get_int("bubble_count", 0);
    }
    return get_int("bubbles", 0);
}

void set_bubble_balance(std::int64_t balance) {
    game_state["bubbles"] = balance;
    game_state["bubble_count"] = balance;
}

void add_bubbles(std::int64_t amount) {
    set_bubble_balance(saturating_add(get_bubble_balance(), amount));
}

void add_to_int(std::string_view key, std::int64_t amount) {
    game_state[std::string(key)] = saturating_add(get_int(key, 0), amount);
}

}  // namespace glimmerfen
